/*
 * Gathers the c-fill tags that belong to a body, works out which slot a c-slot tag declares, and
 * puts a finished node into its parent. The list from collect_fills points into the elements it
 * walked, so it is usable only while they live; attach_node needs just whether that list is empty.
 */
#include "template_parser/checks/attach_node.h"

#include <iterator>

#include "template_parser/checks/tag_tables.h"
#include "template_parser/checks/walk_stack.h"

namespace velto::template_parser::validation {

std::vector<CollectedFill> collect_fills(const std::vector<TemplateElement>& elements) {
  std::vector<CollectedFill> out;
  struct Frame {
    const std::vector<TemplateElement>* elements;
    std::size_t next;
    bool in_loop;
    bool nested;
  };
  WalkStack<Frame> stack({&elements, 0, false, false});
  for (;;) {
    Frame& f = stack.top();
    if (f.next == f.elements->size()) {
      if (!stack.leave()) break;
      continue;
    }
    const auto* node = (*f.elements)[f.next++].node();
    if (!node) continue;
    const TokenText& name = node->name();
    if (name == "c-fill") {
      out.push_back({node, f.in_loop, f.nested});
    } else if (is_control_flow_tag(name)) {
      // The flags pass down and are not cleared on deeper levels: a fill inside a c-for gets both,
      // one inside other control flow alone gets only nested.
      if (const auto* wb = std::get_if<NodeWithBody>(&node->v))
        stack.enter({&wb->body.elements, 0, f.in_loop || name == "c-for", true});
    }
  }
  return out;
}

std::optional<StaticNamedSlot> declared_slot(const HtmlStartTag& tag) {
  if (tag.name.content != "c-slot") return std::nullopt;
  StaticNamedSlot slot;
  bool named = false;
  // Walking from the back makes the last attribute win. For c-bind followed by name "a", the name
  // stands, but the second walk reaches c-bind and leaves required unset.
  for (auto it = tag.attrs.rbegin(); it != tag.attrs.rend() && !named; ++it) {
    const TokenText& key = it->key.content;
    if (key == "c-name" || key == "c-bind") return std::nullopt;
    if (key == "name") {
      if (it->inner_value) slot.token = *it->inner_value;
      named = true;
    }
  }
  if (!named) {
    slot.token = tag.token;
    slot.token.content = "default";
  }
  slot.required = false;
  for (auto it = tag.attrs.rbegin(); it != tag.attrs.rend(); ++it) {
    const TokenText& key = it->key.content;
    if (key == "c-bind" || key == "c-required") {
      slot.required = std::nullopt;
      break;
    }
    if (key == "required") {
      slot.required = true;
      break;
    }
  }
  return slot;
}

void attach_node(OutOfLine<Node>&& node, const std::vector<CollectedFill>& fills, Template& enclosing) {
  // wb points into the node, so the flag is written before the move.
  if (auto* wb = std::get_if<NodeWithBody>(&node->v)) wb->contains_fills = !fills.empty();
  enclosing.elements.push_back(TemplateElement{std::move(node)});
}

}  // namespace velto::template_parser::validation
