/*
 * Gathers the c-fill tags that belong to an element's body and places a finished node in the body
 * that encloses it. validate_element_tree collects the fills, runs the per-node checks, picks the
 * enclosing body and hands over to attach_node. There the node's slots, comments and used
 * variables are added to the enclosing body's lists, so each level gathers what lies below it. The
 * node itself is moved in last.
 */
#include "template_parser/checks/validation_hooks.h"

namespace velto::template_parser::checks {

bool is_control_flow_tag(std::string_view name) {
  return name == "c-if" || name == "c-elif" || name == "c-else" || name == "c-for" || name == "c-empty";
}

Status validate_client_directive(const Node&, std::string_view) { return std::nullopt; }
Status validate_tag_rules(const Node&, const TagRulesMap&, std::string_view) { return std::nullopt; }
Status validate_meta_attribute_placement(const Node&, std::string_view) { return std::nullopt; }

Status check_variable_scopes(const std::vector<TemplateElement>&, const std::unordered_set<std::string>&,
                             const std::unordered_set<std::string>&, const ParserContext&) {
  return std::nullopt;
}

namespace {

// Recursion goes only through control-flow tags, so a c-fill inside another element or inside
// another c-fill is not collected. `in_loop` stays true below a c-for, while `nested` is true
// below any control-flow tag: c-for > c-if > c-fill gives true and true, a direct c-fill gives
// false and false. The collected pointers refer into `elements`.
void collect_into(const std::vector<TemplateElement>& elements, bool in_loop, bool nested,
                  std::vector<CollectedFill>& out) {
  for (const auto& element : elements) {
    const auto* node = std::get_if<Node>(&element.v);
    if (!node) continue;
    const std::string& name = node->name();
    if (name == "c-fill") {
      out.push_back({node, in_loop, nested});
    } else if (is_control_flow_tag(name)) {
      if (const auto* wb = std::get_if<NodeWithBody>(&node->v))
        collect_into(wb->body.elements, in_loop || name == "c-for", true, out);
    }
  }
}

}  // namespace

std::vector<CollectedFill> collect_fills(const std::vector<TemplateElement>& elements) {
  std::vector<CollectedFill> out;
  collect_into(elements, false, false, out);
  return out;
}

void attach_node(Node node, const std::vector<CollectedFill>& fills, std::vector<StaticNamedSlot> attribute_slots,
                 Template& enclosing) {
  auto* wb = std::get_if<NodeWithBody>(&node.v);
  if (wb) wb->contains_fills = !fills.empty();
  const HtmlStartTag& tag = node.start_tag();
  if (tag.name.content == "c-slot") {
    bool make = true;
    StaticNamedSlot slot;
    bool decided = false;
    // Scanning backwards lets the last deciding attribute win. With `name="a" c-bind="x"` the
    // c-bind is met first and no static slot is recorded; with `c-bind="x" name="a"` the slot "a"
    // is.
    for (auto it = tag.attrs.rbegin(); it != tag.attrs.rend() && !decided; ++it) {
      const std::string& key = it->key.content;
      if (key == "c-name" || key == "c-bind") {
        make = false;
        decided = true;
      } else if (key == "name") {
        slot.token = it->inner_value ? *it->inner_value : Token{};
        decided = true;
      }
    }
    if (make) {
      // Only a tag with none of the three keys gets the name "default". A `name` without a value
      // counts as decided and keeps an empty token.
      if (!decided) {
        slot.token = tag.token;
        slot.token.content = "default";
      }
      slot.required = false;
      // Here too the last attribute wins: `required c-bind="x"` leaves the flag unset, as it is
      // not known statically, while `c-bind="x" required` gives true.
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
      enclosing.slots.push_back(std::move(slot));
    }
  }
  enclosing.slots.insert(enclosing.slots.end(), std::make_move_iterator(attribute_slots.begin()),
                         std::make_move_iterator(attribute_slots.end()));
  if (wb) enclosing.slots.insert(enclosing.slots.end(), wb->body.slots.begin(), wb->body.slots.end());
  const auto& comments = node.comments();
  enclosing.comments.insert(enclosing.comments.end(), comments.begin(), comments.end());
  const auto& used = node.used_variables();
  enclosing.used_variables.insert(enclosing.used_variables.end(), used.begin(), used.end());
  // This move must stay last, since `wb`, `tag`, `comments` and `used` all refer into `node`.
  enclosing.elements.push_back(TemplateElement{std::move(node)});
}

Status validate_element_tree(Node node, std::vector<StaticNamedSlot> attribute_slots,
                             std::vector<OpenElement>& open_elements, Template& tmpl, const ParserContext& ctx) {
  std::vector<CollectedFill> fills;
  if (const auto* wb = std::get_if<NodeWithBody>(&node.v)) fills = collect_fills(wb->body.elements);
  if (Status st = validate_client_directive(node, ctx.src())) return st;
  if (Status st = validate_tag_rules(node, *ctx.tag_rules, ctx.src())) return st;
  if (Status st = validate_meta_attribute_placement(node, ctx.src())) return st;
  // The node's own entry must already be off `open_elements`, or it would be placed in its own
  // body.
  Template& enclosing = open_elements.empty() ? tmpl : open_elements.back().body;
  attach_node(std::move(node), fills, std::move(attribute_slots), enclosing);
  return std::nullopt;
}

}  // namespace velto::template_parser::checks
