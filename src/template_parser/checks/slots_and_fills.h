// The fills of a component checked against its slot rules, and the rule that
// a body holding fills holds nothing else.
#pragma once

#include <vector>

#include "template_parser/ast.h"
#include "template_parser/checks/attach_node.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser::validation {

Status check_fill_siblings(const std::vector<TemplateElement>& elements, std::string_view source);
Status validate_slots_and_fills(const Node& node, const std::vector<CollectedFill>& fills, const ParserContext& ctx);

}  // namespace velto::template_parser::validation
