#include "fluent/source_span.h"

#include <stdexcept>

#include "text/utf8.h"

namespace velto::fluent {

SourceSpanText::SourceSpanText() = default;

SourceSpanText::SourceSpanText(std::shared_ptr<const std::string> buffer, std::uint64_t start, std::uint64_t end,
                               std::uint64_t source_offset)
    : buffer_(std::move(buffer)), start_(start), end_(end), source_offset_(source_offset) {}

SourceSpanText SourceSpanText::detached(std::string_view text, std::uint64_t start, std::uint64_t end) {
  return SourceSpanText(std::make_shared<const std::string>(text), start, end, start);
}

SourceSpanText new_shared_source(std::string_view text) {
  return SourceSpanText(std::make_shared<const std::string>(text), 0, text.size(), 0);
}

void SourceSpanText::broken_range() { throw std::logic_error("source span range outside its buffer"); }

SourceSpanText SourceSpanText::subspan(std::size_t a, std::size_t b) const {
  return SourceSpanText(buffer_, start_ + a, start_ + b, source_offset_);
}

void SourceSpanText::trim_trailing_blank() {
  const std::string_view all = buffer();
  while (end_ > start_) {
    const char c = all[end_ - 1 - source_offset_];
    if (c != ' ' && c != '\r' && c != '\n') break;
    --end_;
  }
}

}  // namespace velto::fluent
