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
    const std::string& name = node->name();
    if (name == "c-fill") {
      out.push_back({node, f.in_loop, f.nested});
    } else if (is_control_flow_tag(name)) {
      if (const auto* wb = std::get_if<NodeWithBody>(&node->v))
        stack.enter({&wb->body.elements, 0, f.in_loop || name == "c-for", true});
    }
  }
  return out;
}

namespace {

std::optional<StaticNamedSlot> slot_record(const HtmlStartTag& tag) {
  StaticNamedSlot slot;
  bool named = false;
  for (auto it = tag.attrs.rbegin(); it != tag.attrs.rend() && !named; ++it) {
    const std::string& key = it->key.content;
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
    const std::string& key = it->key.content;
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

}  // namespace

void attach_node(Node node, const std::vector<CollectedFill>& fills, std::vector<StaticNamedSlot> attribute_slots,
                 Template& enclosing) {
  auto* wb = std::get_if<NodeWithBody>(&node.v);
  if (wb) wb->contains_fills = !fills.empty();
  const HtmlStartTag& tag = node.start_tag();
  if (tag.name.content == "c-slot")
    if (auto slot = slot_record(tag)) enclosing.slots.push_back(std::move(*slot));
  enclosing.slots.insert(enclosing.slots.end(), std::make_move_iterator(attribute_slots.begin()),
                         std::make_move_iterator(attribute_slots.end()));
  if (wb) enclosing.slots.insert(enclosing.slots.end(), wb->body.slots.begin(), wb->body.slots.end());
  // The comments are slices of the builder's one log, and the used variables
  // are set for the whole tree by its final pass.
  enclosing.elements.push_back(TemplateElement{std::move(node)});
}

}  // namespace velto::template_parser::validation
