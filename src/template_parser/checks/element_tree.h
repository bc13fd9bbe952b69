// The structural check of one finished node, in its fixed order, and its
// attachment to the enclosing body.
#pragma once

#include <string_view>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/checks/use_log.h"
#include "template_parser/parser/context.h"
#include "template_parser/parser/open_element.h"

namespace velto::template_parser::validation {

// `uses`, when given, takes the node's used variables: it closes the node
// opened last when the node has a body, else the node opens and closes.
// The node stays where it was built: only its box moves into the tree.
Status validate_element_tree(OutOfLine<Node>&& node, std::vector<OpenElement>& open_elements, Template& tmpl,
                             const ParserContext& ctx, UseLog* uses = nullptr);

// The letter case of "c-" prefixes and of the reserved structural names.
Status check_tag_name_case(const Token& name, bool is_end_tag, std::string_view source);

// The tag name if it is a control-flow tag, else the first control-flow
// attribute key of the start tag, else the tag name.
std::string_view control_flow_role(const Node& node);
bool is_fill_or_control_flow_tag(std::string_view name);
// Only fills, control-flow nodes holding only fills, and blank text.
bool holds_only_fills(const Template& body);

}  // namespace velto::template_parser::validation
