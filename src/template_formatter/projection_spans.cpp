#include "template_formatter/projection_spans.h"

namespace velto::template_formatter {

namespace {

bool is_boundary(std::string_view source, std::uint64_t offset) {
  if (offset == source.size()) return true;
  if (offset > source.size()) return false;
  const unsigned char b = static_cast<unsigned char>(source[offset]);
  return b < 0x80 || b > 0xBF;
}

}  // namespace

bool is_char_span(std::string_view source, std::uint64_t start, std::uint64_t end) {
  return start <= end && is_boundary(source, start) && is_boundary(source, end);
}

std::optional<ProjectionError> check_span(std::string_view source, std::string_view label, std::uint64_t start,
                                          std::uint64_t end, std::string_view expected) {
  if (!is_char_span(source, start, end)) return ProjectionError::invalid_span(label, start, end, source.size());
  if (source.substr(start, end - start) != expected) return ProjectionError::span_mismatch(label, start, end);
  return std::nullopt;
}

}  // namespace velto::template_formatter
