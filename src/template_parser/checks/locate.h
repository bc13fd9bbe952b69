// Errors of the checks are located at a token that already points into the
// complete source.
#pragma once

#include <string>
#include <string_view>

#include "template_parser/parser/context.h"

namespace velto::template_parser::validation {

inline TemplateParseError error_at(std::string_view source, const Token& token, std::string message) {
  return span_error(source, 0, token.start_index, token.end_index, std::move(message));
}

inline void join_into(std::string& out, const auto& names, std::string_view separator) {
  bool first = true;
  for (const auto& name : names) {
    if (!first) out += separator;
    first = false;
    out += name;
  }
}

}  // namespace velto::template_parser::validation
