#pragma once

#include <cstddef>
#include <vector>

#include "template_parser/ast.h"

namespace velto::template_parser {

// A start tag whose end tag has not come yet.
struct OpenElement {
  HtmlStartTag start_tag;
  Template body;
  std::vector<Token> introduced_variables;
  std::size_t comments_begin = 0;  // where the body's comments begin in the walk's log
  std::size_t slots_begin = 0;     // where the body's slots begin in the walk's slot log
};

}  // namespace velto::template_parser
