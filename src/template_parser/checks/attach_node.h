// The <c-fill> children of a body, and the placing of a finished, checked
// node into its enclosing body.
#pragma once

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

// Sets contains_fills, records the slot of a c-slot node and carries the
// node's slots, comments and used variables up into `enclosing`.
void attach_node(Node node, const std::vector<CollectedFill>& fills, std::vector<StaticNamedSlot> attribute_slots,
                 Template& enclosing);

}  // namespace velto::template_parser::validation
