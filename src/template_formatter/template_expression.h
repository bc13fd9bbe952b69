// A Python expression as templates read it: as written, or else as if it
// stood in parentheses, so that a line may break inside an operation. The
// parentheses must enclose the whole text: `a) + (b` stays unparsable.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "pyast/parser.h"

namespace velto::template_formatter {

struct TemplateExpression {
  pyast::ParseOutcome outcome;  // on failure, the error of the text as written
  bool in_parentheses = false;
  // The tokens of the text itself, without the added parentheses.
  std::size_t first_token = 0;
  std::size_t end_token = 0;

  std::span<const pyast::Token> tokens() const {
    return std::span<const pyast::Token>(outcome.parsed.tokens).subspan(first_token, end_token - first_token);
  }
};

TemplateExpression parse_template_expression(std::string_view text);

}  // namespace velto::template_formatter
