// The test every projection step runs on a token it reads: the span lies on
// character boundaries of the source and holds exactly the token's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "template_formatter/projection.h"
#include "template_parser/ast.h"
#include "text/utf8.h"

namespace velto::template_formatter {

// A valid span: in order, inside `source`, and both ends on character
// boundaries.
inline bool is_char_span(std::string_view source, std::uint64_t start, std::uint64_t end) {
  return start <= end && end <= source.size() && utf8::is_char_boundary(source, start) &&
         utf8::is_char_boundary(source, end);
}

// The error of a span that fails check_span (kept out of line: every token
// of a projection passes the test, and few spans fail it).
ProjectionError span_error(std::string_view source, std::string_view label, std::uint64_t start, std::uint64_t end);

// InvalidSpan for a reversed span or one off a character boundary (or past
// the end); SpanMismatch when its bytes differ from `expected`.
inline std::optional<ProjectionError> check_span(std::string_view source, std::string_view label, std::uint64_t start,
                                                 std::uint64_t end, std::string_view expected) {
  if (is_char_span(source, start, end) && source.substr(start, end - start) == expected) return std::nullopt;
  return span_error(source, label, start, end);
}
inline std::optional<ProjectionError> check_token(std::string_view source, std::string_view label,
                                                  const template_parser::Token& token) {
  return check_span(source, label, token.start_index, token.end_index, token.content);
}

}  // namespace velto::template_formatter
