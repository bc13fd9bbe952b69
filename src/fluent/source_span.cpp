/*
 * Creates, slices and frees the counted buffers behind source spans. A new buffer starts with one
 * reference, which the first span takes over without counting again; subspan adds one per slice,
 * and release runs when the last goes. Sizes are checked before they are narrowed to 32 bits.
 */
#include "fluent/source_span.h"

#include <stdexcept>

#include "text/utf8.h"

namespace velto::fluent {
namespace {

std::uint32_t offset32(std::size_t n) {
  if (n > kMaxSharedSourceBytes) throw std::length_error("Fluent source longer than 4 GiB");
  return static_cast<std::uint32_t>(n);
}

}  // namespace

SourceSpanText SourceSpanText::detached(std::string_view text, std::uint64_t start, std::uint64_t /*end*/) {
  auto* shared = new detail::SharedText;
  // Local offsets start at 0 and base shifts them back: "abc" with start 10 is held as 0..3 and
  // reports 10..13.
  shared->base = start;
  try {
    const std::uint32_t size = offset32(text.size());
    shared->text.assign(text);
    return SourceSpanText(shared, 0, size);
  } catch (...) {
    delete shared;
    throw;
  }
}

SourceSpanText new_shared_source(std::string text) {
  const std::uint32_t size = offset32(text.size());
  auto* shared = new detail::SharedText;
  shared->text = std::move(text);
  return SourceSpanText(shared, 0, size);
}

SourceSpanText new_shared_source(std::string_view text) {
  offset32(text.size());
  return new_shared_source(std::string(text));
}

void SourceSpanText::broken_range() { throw std::logic_error("source span range outside its buffer"); }

void SourceSpanText::release(detail::SharedText* shared) noexcept { delete shared; }

SourceSpanText SourceSpanText::subspan(std::size_t a, std::size_t b) const {
  // Offsets stay within the shared text, which is at most 4 GiB long.
  return SourceSpanText(shared_ != nullptr ? (shared_->refs.fetch_add(1, std::memory_order_relaxed), shared_) : nullptr,
                        static_cast<std::uint32_t>(start_ + a), static_cast<std::uint32_t>(start_ + b));
}

// Only ASCII bytes are dropped, so the end never lands inside a UTF-8 sequence; an all-blank span
// becomes empty at its start.
void SourceSpanText::trim_trailing_blank() {
  const std::string_view all = buffer();
  while (end_ > start_) {
    const char c = all[end_ - 1];
    if (c != ' ' && c != '\r' && c != '\n') break;
    --end_;
  }
}

}  // namespace velto::fluent
