/*
 * Tells why an already failed span failed by repeating only the bounds test.
 */
#include "template_formatter/projection_spans.h"

namespace velto::template_formatter {

ProjectionError span_error(std::string_view source, std::string_view label, std::uint64_t start, std::uint64_t end) {
  if (!is_char_span(source, start, end)) return ProjectionError::invalid_span(label, start, end, source.size());
  // With valid bounds, only differing text can have failed check_span.
  return ProjectionError::span_mismatch(label, start, end);
}

}  // namespace velto::template_formatter
