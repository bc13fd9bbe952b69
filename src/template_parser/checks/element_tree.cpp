/*
 * Runs the checks on a finished node and, if they all pass, attaches it to the element still open
 * around it. validate_element_tree drives the sequence: checks of the node alone come first, then
 * those that compare it with the siblings already in the enclosing body. Since each sibling went
 * through the same steps before it was attached, the sibling checks can rely on what came earlier
 * being valid. The first fault ends the sequence and leaves the enclosing body as it was.
 */
#include "template_parser/checks/element_tree.h"

#include <string>

#include "template_parser/checks/attach_node.h"
#include "template_parser/checks/client_directives.h"
#include "template_parser/checks/locate.h"
#include "template_parser/checks/slots_and_fills.h"
#include "template_parser/checks/start_tag_attributes.h"
#include "template_parser/checks/tag_classes.h"
#include "template_parser/checks/tag_rules_check.h"
#include "template_parser/checks/tag_tables.h"
#include "template_parser/checks/walk_stack.h"
#include "template_parser/tag_names.h"
#include "text/ascii.h"
#include "text/white_space.h"

namespace velto::template_parser::validation {

namespace {

constexpr std::string_view kFillOutside = "It must be inside a component tag (e.g., '<c-component>' or '<c-MyComp>').";

bool is_blank_text(const TemplateElement& element) {
  const auto* text = element.text();
  return text && white_space::trim(text->token.content).empty();
}

// The innermost open element that is not control flow decides, and nothing further out is looked
// at. A fill in a c-for in a c-MyComp passes, while a fill in a c-for in a div fails with the div
// named. A reserved structural tag fails even though its name starts with "c-". If only control
// flow is open, or nothing at all, the last return reports it.
Status check_fill_placement(const Node& node, const std::vector<OpenElement>& open_elements, std::string_view source) {
  const Token& at = node.start_tag().token;
  for (auto it = open_elements.rbegin(); it != open_elements.rend(); ++it) {
    const TokenText& a = it->start_tag().name.content;
    if (is_control_flow_tag(a)) continue;
    if (!is_reserved_structural_tag(a) && starts_with_c_dash(a)) return std::nullopt;
    return error_at(source, at,
                    "Tag '<c-fill>' cannot be inside '<" + std::string(a) + ">'. " + std::string(kFillOutside));
  }
  return error_at(source, at, "Tag '<c-fill>' must be inside a component tag (e.g., '<c-component>' or '<c-MyComp>').");
}

// The order rule applies to the node's role, which may come from an attribute, so a plain element
// can need a predecessor too. A role without a list of allowed predecessors may stand anywhere.
Status check_control_flow_order(const Node& node, const std::vector<TemplateElement>& siblings,
                                std::string_view source) {
  const std::string_view role = control_flow_role(node);
  const auto allowed = allowed_predecessors(role);
  if (!allowed) return std::nullopt;
  auto fail = [&](std::string_view tail) -> Status {
    std::string m = "Tag '<" + std::string(role) + ">' must follow one of: ";
    bool first = true;
    for (std::string_view name : *allowed) {
      if (!first) m += ", ";
      first = false;
      m += "<";
      m += name;
      m += ">";
    }
    m += ". ";
    m += tail;
    return error_at(source, node.start_tag().token, std::move(m));
  };
  // Only the nearest sibling that is not blank text counts. White space between two tags is
  // skipped, but other text or any further element that is not a node breaks the chain.
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
    if (is_blank_text(*it)) continue;
    const auto* previous = it->node();
    if (!previous) return fail("Found other content in between.");
    const std::string_view previous_role = control_flow_role(*previous);
    for (std::string_view name : *allowed)
      if (name == previous_role) return std::nullopt;
    return fail("Found '<" + std::string(previous_role) + ">' instead.");
  }
  return fail("No previous tag found.");
}

std::string mixed_content_message(std::string_view tag) {
  return "Control flow tag '<" + std::string(tag) +
         ">' is a sibling of '<c-fill>' but contains non-fill content. When mixed with '<c-fill>' tags, control flow "
         "tags must contain only '<c-fill>' or other control flow tags.";
}

// True also for tags outside control flow and for control-flow tags without a body, so callers can
// ask it of any node.
bool only_fills_if_control_flow(const Node& node) {
  const auto* wb = std::get_if<NodeWithBody>(&node.v);
  return !is_control_flow_tag(node.name()) || !wb || holds_only_fills(wb->body);
}

// Once a fill is among the siblings, fills and control-flow tags holding only fills may not mix
// with other nodes. Only nodes are compared, so text between them is passed over here.
Status check_fill_grouping(const Node& node, const std::vector<TemplateElement>& siblings, bool fills_possible,
                           std::string_view source) {
  const TokenText& c = node.name();
  const Node* p = nullptr;
  // The iterator is kept after the loop: it then stands one step before p, which is where the
  // later search for a fill goes on.
  auto it = siblings.rbegin();
  for (; it != siblings.rend() && !p; ++it) p = it->node();
  if (!p) return std::nullopt;
  const TokenText& q = p->name();
  const bool c_group = is_fill_or_control_flow_tag(c);
  const bool q_group = is_fill_or_control_flow_tag(q);
  if (!c_group && !q_group) return std::nullopt;
  // Whether a fill precedes, found without walking back over every sibling.
  // The siblings before this node passed this same step, so after a fill
  // every node is in the group and no control-flow node holds other content
  // (either would have failed). Hence no fill stands before a node outside
  // the group or before such a control-flow node, and the search stops
  // there; and where both tags hold only fills the outcome is the same
  // either way. A fill is also only ever attached to the body of a "c-" tag.
  bool applies = c == "c-fill" || q == "c-fill";
  const bool p_only_fills = only_fills_if_control_flow(*p);
  if (!applies && c_group && q_group && p_only_fills && only_fills_if_control_flow(node)) return std::nullopt;
  // Take a c-fill, a c-for holding only fills, then a div. Neither the div nor its neighbour c-for
  // is a fill, so the search steps back past the c-for, finds the c-fill and sets applies; the div
  // is then refused as outside the group.
  if (!applies && q_group && p_only_fills && fills_possible) {
    for (; it != siblings.rend(); ++it) {
      const auto* sibling = it->node();
      if (!sibling) continue;
      applies = sibling->name() == "c-fill";
      if (applies || !is_control_flow_tag(sibling->name()) || !only_fills_if_control_flow(*sibling)) break;
    }
  }
  if (!applies) return std::nullopt;
  if (c_group != q_group)
    return error_at(source, node.start_tag().token,
                    "Tag '<" + std::string(c) + ">' cannot follow '<" + std::string(q) +
                        ">' here. '<c-fill>' (and control flow) tags must be grouped together, not mixed with other "
                        "tags.");
  if (!c_group) return std::nullopt;
  if (!only_fills_if_control_flow(node)) return error_at(source, node.start_tag().token, mixed_content_message(c));
  // The fault can lie in the earlier sibling. A c-for with text in its body is fine until a c-fill
  // follows it, and the error is then placed at the c-for.
  if (!p_only_fills) return error_at(source, p->start_tag().token, mixed_content_message(q));
  return std::nullopt;
}

}  // namespace

Status check_tag_name_case(const Token& name, bool is_end_tag, std::string_view source) {
  const TokenText& n = name.content;
  // Both faults are a matter of capital letters.
  if (!has_ascii_upper(n)) return std::nullopt;
  const std::string_view p = is_end_tag ? "/" : "";
  // Only the prefix is corrected in the suggestion: C-MyComp becomes c-MyComp, with the rest of
  // the name kept as written.
  if (n.size() >= 2 && n[0] == 'C' && n[1] == '-')
    return error_at(source, name,
                    "Velto component tag prefixes are lowercase. Write '<" + std::string(p) + "c-" +
                        std::string(n.sub(2)) + ">' instead of '<" + std::string(p) + std::string(n) + ">'.");
  if (!is_reserved_structural_tag(n)) return std::nullopt;
  // The table supplies the spelling to suggest, found by comparing without regard to case.
  for (std::string_view reserved : kReservedTagNames) {
    if (n != reserved && ascii::iequals(n, reserved))
      return error_at(source, name,
                      "Reserved Velto structural tags are lowercase. Write '<" + std::string(p) +
                          std::string(reserved) + ">' instead of '<" + std::string(p) + std::string(n) + ">'.");
  }
  return std::nullopt;
}

// A control-flow tag is its own role. Otherwise a control-flow attribute gives the role, so a div
// with a c-for attribute acts as c-for, and a node with neither keeps its tag name.
std::string_view control_flow_role(const Node& node) {
  const TokenText& name = node.name();
  if (is_control_flow_tag(name)) return name;
  // The first key in table order that some attribute has, in one pass over
  // the attributes: most have no control-flow key at all.
  std::string_view role = name;
  std::size_t best = static_cast<std::size_t>(-1);
  for (const auto& attr : node.start_tag().attrs) {
    const std::string_view key = attr.key.content;
    if (!is_control_flow_tag(key)) continue;
    // The rank runs on across groups: after a group of three entries, the second entry of the next
    // group has rank 4. The lowest rank wins, so the order in which attributes are written does
    // not matter.
    std::size_t rank = 0;
    for (const auto& group : kControlFlowGroups)
      for (std::string_view entry : group) {
        if (entry == key && rank < best) {
          best = rank;
          role = entry;
        }
        ++rank;
      }
  }
  return role;
}

bool is_fill_or_control_flow_tag(std::string_view name) { return name == "c-fill" || is_control_flow_tag(name); }

// An empty body or one of blank text only gives true. Control-flow bodies are searched at any
// depth, with a stack of levels in place of recursion, but the inside of a fill is not looked at.
bool holds_only_fills(const Template& body) {
  struct Frame {
    const std::vector<TemplateElement>* elements;
    std::size_t next;
  };
  WalkStack<Frame> stack({&body.elements, 0});
  for (;;) {
    Frame& f = stack.top();
    if (f.next == f.elements->size()) {
      if (!stack.leave()) return true;
      continue;
    }
    // The index moves on before a child level is entered, so the parent level resumes at the next
    // sibling once the child is done.
    const TemplateElement& element = (*f.elements)[f.next++];
    if (is_blank_text(element)) continue;
    const auto* node = element.node();
    if (!node) return false;
    const TokenText& name = node->name();
    if (name == "c-fill") continue;
    if (!is_control_flow_tag(name)) return false;
    if (const auto* wb = std::get_if<NodeWithBody>(&node->v)) stack.enter({&wb->body.elements, 0});
  }
}

// open_elements must hold only the ancestors of the node, innermost last, because the last entry
// is taken as its parent. uses may be null, and then nothing is logged.
Status validate_element_tree(OutOfLine<Node>&& box, std::vector<OpenElement>& open_elements, Template& tmpl,
                             const ParserContext& ctx, UseLog* uses) {
  Node& node = *box;
  const std::string_view source = ctx.src();
  const auto* wb = std::get_if<NodeWithBody>(&node.v);
  std::vector<CollectedFill> fills;
  // Collected once and shared by the slot and fill check and by attach_node; the entries point
  // into this node's body.
  if (wb) fills = collect_fills(wb->body.elements);
  if (Status st = check_tag_name_case(node.start_tag().name, false, source)) return st;
  if (wb)
    if (Status st = check_tag_name_case(wb->end_tag.name, true, source)) return st;
  if (node.name() == "c-fill")
    if (Status st = check_fill_placement(node, open_elements, source)) return st;
  if (Status st = validate_client_directive(node, source)) return st;
  if (Status st = validate_tag_rules(node, *ctx.tag_rules, source)) return st;
  if (Status st = validate_meta_attribute_placement(node, source)) return st;
  if (Status st = check_start_tag_attributes(node, source)) return st;
  if (Status st = validate_slots_and_fills(node, fills, ctx)) return st;
  // With nothing open, the node goes to the top level of the template.
  Template& enclosing = open_elements.empty() ? tmpl : open_elements.back().body();
  if (Status st = check_control_flow_order(node, enclosing.elements, source)) return st;
  // Lets the grouping check skip its search for an earlier fill where the parent is not a "c-"
  // tag.
  const bool fills_possible =
      !open_elements.empty() && starts_with_c_dash(open_elements.back().start_tag().name.content);
  if (Status st = check_fill_grouping(node, enclosing.elements, fills_possible, source)) return st;
  // Logged only after the checks have passed, and before attach_node, since node refers into the
  // box that is moved away there.
  if (uses) {
    if (node.has_body()) {
      uses->close(node);
    } else {
      uses->whole(node);
    }
  }
  attach_node(std::move(box), fills, enclosing);
  return std::nullopt;
}

}  // namespace velto::template_parser::validation
