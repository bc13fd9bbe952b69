// The <c-fill> children of a body, and the placing of a finished, checked
// node into its enclosing body.
#pragma once

#include <optional>
#include <vector>

#include "template_parser/ast.h"

namespace velto::template_parser::validation {

struct CollectedFill {
  const Node* node;
  bool in_loop;  // inside a c-for of the body, at any depth of control flow
  bool nested;   // inside some control-flow node, not a direct child
};

// Fills directly in `elements` or inside its control-flow nodes, in document
// order; other nodes are not entered.
std::vector<CollectedFill> collect_fills(const std::vector<TemplateElement>& elements);

// The slot a c-slot start tag declares, if it names one statically.
std::optional<StaticNamedSlot> declared_slot(const HtmlStartTag& tag);

// Sets contains_fills and places the node into `enclosing`. The builder keeps
// the slots, comments and used variables of the whole tree.
void attach_node(OutOfLine<Node>&& node, const std::vector<CollectedFill>& fills, Template& enclosing);

}  // namespace velto::template_parser::validation
