// The points where the tag and attribute checks run while a tree is built,
// and the placing of a finished node into its enclosing body. The checks
// themselves accept every node for now.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"
#include "template_parser/parser/open_element.h"

namespace velto::template_parser::checks {

Status validate_client_directive(const Node& node, std::string_view source);
Status validate_tag_rules(const Node& node, const TagRulesMap& rules, std::string_view source);
Status validate_meta_attribute_placement(const Node& node, std::string_view source);

// Checks a finished node (not a c-raw block) and attaches it to the innermost
// open element's body, or to `tmpl` when none is open.
Status validate_element_tree(Node node, std::vector<StaticNamedSlot> attribute_slots,
                             std::vector<OpenElement>& open_elements, Template& tmpl, const ParserContext& ctx);

Status check_variable_scopes(const std::vector<TemplateElement>& elements,
                             const std::unordered_set<std::string>& context_names,
                             const std::unordered_set<std::string>& enclosing, const ParserContext& ctx);

struct CollectedFill {
  const Node* node;
  bool in_loop;
  bool nested;
};
std::vector<CollectedFill> collect_fills(const std::vector<TemplateElement>& elements);

void attach_node(Node node, const std::vector<CollectedFill>& fills, std::vector<StaticNamedSlot> attribute_slots,
                 Template& enclosing);

bool is_control_flow_tag(std::string_view name);

}  // namespace velto::template_parser::checks
