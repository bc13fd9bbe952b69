// The test every projection step runs on a token it reads: the span lies on
// character boundaries of the source and holds exactly the token's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "template_formatter/projection.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// InvalidSpan for a reversed span or one off a character boundary (or past
// the end); SpanMismatch when its bytes differ from `expected`.
std::optional<ProjectionError> check_span(std::string_view source, std::string_view label, std::uint64_t start,
                                          std::uint64_t end, std::string_view expected);
inline std::optional<ProjectionError> check_token(std::string_view source, std::string_view label,
                                                  const template_parser::Token& token) {
  return check_span(source, label, token.start_index, token.end_index, token.content);
}

// A valid span: in order, and both ends on character boundaries.
bool is_char_span(std::string_view source, std::uint64_t start, std::uint64_t end);

}  // namespace velto::template_formatter
