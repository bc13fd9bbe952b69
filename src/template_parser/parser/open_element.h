#pragma once

#include <vector>

#include "template_parser/ast.h"

namespace velto::template_parser {

// A start tag whose end tag has not come yet.
struct OpenElement {
  HtmlStartTag start_tag;
  Template body;
  std::vector<Token> introduced_variables;
  std::vector<StaticNamedSlot> slots;
};

}  // namespace velto::template_parser
