/*
 * Judges the fills of one component node against the slot rules of its tag and returns the first
 * fault found, if there is one. With collected fills, the body may hold nothing beside them and
 * each fill is classified in turn; without them, a non-blank body stands for the 'default' slot.
 * SlotCheck gathers the tallies for one node, and the checks on totals read them, so those must
 * run after the fills are counted. A fill whose name is an expression loosens the later checks,
 * since its slot cannot be compared here.
 */
#include "template_parser/checks/slots_and_fills.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "template_parser/checks/locate.h"
#include "template_parser/checks/name_index.h"
#include "template_parser/checks/tag_classes.h"
#include "template_parser/checks/tag_tables.h"
#include "template_parser/checks/walk_stack.h"
#include "text/white_space.h"

namespace velto::template_parser::validation {

namespace {

// Starts with a space because the subject ("Tag '<x>'", "Expression" or "Text") is put directly in
// front of it.
constexpr std::string_view kInsideFills =
    " cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all other content "
    "must be inside the fills";

bool is_blank_text(const Text& text) { return white_space::trim(text.token.content).empty(); }

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The decisive attribute among `keys`, searching from the last attribute.
const HtmlAttr* last_of(const HtmlStartTag& tag, std::initializer_list<std::string_view> keys) {
  // The later attribute wins: name="a" followed by c-bind makes the fill dynamic, while c-bind
  // followed by name="a" leaves the static name in charge.
  for (auto it = tag.attrs.rbegin(); it != tag.attrs.rend(); ++it)
    for (std::string_view k : keys)
      if (it->key.content == k) return &*it;
  return nullptr;
}

Status check_slot_data_fields(const Node& fill, std::string_view slot, const std::vector<std::string>& declared,
                              std::string_view tag, std::string_view source) {
  const HtmlAttr* data = last_of(fill.start_tag(), {"data", "c-bind"});
  // Fields are compared only when a 'data' attribute with a parsed pattern decides. A later c-bind
  // may replace the pattern, so nothing is checked then.
  if (!data || data->key.content == "c-bind" || !data->fill_data_pattern) return std::nullopt;
  for (const auto& field : data->fill_data_pattern->fields) {
    if (contains(declared, field.source.content)) continue;
    std::string m = "Slot '" + std::string(slot) + "' on tag '<" + std::string(tag) +
                    ">' does not expose a slot-data field named '" + std::string(field.source.content) + "'. ";
    if (declared.empty()) {
      m += "This slot's declared data shape has no fields.";
    } else {
      m += "Available fields: ";
      join_into(m, declared, ", ");
      m += ".";
    }
    return error_at(source, field.source, std::move(m));
  }
  return std::nullopt;
}

// Made for one node and one call of with_fills() or without_fills(): the tallies are not reset in
// between. It keeps references and views into the node and its source, so both must outlive it.
class SlotCheck {
 public:
  SlotCheck(const Node& node, const TagRules* rules, const ParserContext& ctx)
      : node_(node), name_(node.name()), rules_(rules), source_(ctx.src()) {}

  Status with_fills(const std::vector<CollectedFill>& fills) {
    if (const auto* wb = std::get_if<NodeWithBody>(&node_.v))
      if (Status st = check_fill_siblings(wb->body.elements, source_)) return st;
    for (const auto& fill : fills)
      if (Status st = one_fill(fill)) return st;
    // Dynamic fills outside control flow must still find a free slot. With 3 allowed slots and 2
    // of them named by static fills, room is 1, so a second direct dynamic fill fails. Static
    // fills inside control flow also use up room, as one_fill() records them whether nested or
    // not.
    if (allowed() && direct_dynamic_ > 0) {
      const std::size_t a = allowed()->size();
      const std::size_t f = allowed_filled_.size();
      const std::size_t room = f > a ? 0 : a - f;
      if (direct_dynamic_ > room)
        return fail("Tag '<" + std::string(name_) + ">' allows " + std::to_string(a) + " slot(s), but " +
                    std::to_string(f) + " are statically filled and there are " + std::to_string(direct_dynamic_) +
                    " additional dynamic fill(s) outside control flow. The dynamic fill(s) will either duplicate an "
                    "existing slot or use a non-allowed name.");
    }
    // A dynamic fill in a loop can fill several slots, so neither the count nor the names can be
    // judged.
    if (!rules_ || rules_->required_slots.empty() || dynamic_in_loop_) return std::nullopt;
    // The count comes first because it still holds with dynamic fills, each of which can cover one
    // slot. With two required slots, a lone dynamic fill fails here, while one static and one
    // dynamic fill pass and the names are left unchecked.
    if (Status st = required_count()) return st;
    if (any_dynamic_) return std::nullopt;
    return required_names();
  }

  // Body content counts as one fill named 'default'. If only 'title' is required, content passes
  // the count (1 of 1) and then fails by name; an empty body already fails the count with 0.
  Status without_fills(bool has_content) {
    if (has_content) {
      filled_.insert("default");
      fill_count_ = 1;
      if (allowed() && !contains(*allowed(), "default"))
        return fail("Tag '<" + std::string(name_) +
                    ">' does not allow a 'default' slot, but body content was provided.");
    }
    if (!rules_ || rules_->required_slots.empty()) return std::nullopt;
    if (Status st = required_count()) return st;
    return required_names();
  }

 private:
  const std::optional<std::vector<std::string>>& allowed_opt() const {
    // Gives the returned reference something lasting to bind to when the tag has no rules.
    static const std::optional<std::vector<std::string>> kNone;
    return rules_ ? rules_->allowed_slots : kNone;
  }
  // Null means that slots are not restricted, which differs from an empty list: with that, any
  // static name is refused.
  const std::vector<std::string>* allowed() const { return allowed_opt() ? &*allowed_opt() : nullptr; }

  // For faults of the node as a whole; a fault of a single fill is located at that fill's own
  // start tag or data field.
  TemplateParseError fail(std::string message) const {
    return error_at(source_, node_.start_tag().token, std::move(message));
  }

  Status one_fill(const CollectedFill& fill) {
    const HtmlAttr* decisive = last_of(fill.node->start_tag(), {"name", "c-name", "c-bind"});
    if (!decisive) {
      // A fill with none of the three keys adds to the count but enters no name in filled_, so
      // required_names() gives it no credit.
      ++fill_count_;
      return std::nullopt;
    }
    if (decisive->key.content != "name") {
      any_dynamic_ = true;
      if (!fill.nested) ++direct_dynamic_;
      // A looped fill is left out of the count, as its flag makes with_fills() skip the required
      // slots altogether.
      if (fill.in_loop) {
        dynamic_in_loop_ = true;
      } else {
        ++fill_count_;
      }
      return std::nullopt;
    }
    std::string_view slot = decisive->inner_value ? std::string_view(decisive->inner_value->content) : "";
    const Token& at = fill.node->start_tag().token;
    if (allowed()) {
      if (!contains(*allowed(), slot))
        return error_at(source_, at,
                        "Tag '<" + std::string(name_) + ">' does not allow a slot named '" + std::string(slot) + "'.");
      allowed_filled_.insert(slot);
    }
    // A null result skips the data check, while an empty list of fields makes the first field in
    // the pattern a fault.
    if (rules_)
      if (const auto* declared = rules_->slot_data_fields_for(slot))
        if (Status st = check_slot_data_fields(*fill.node, slot, *declared, name_, source_)) return st;
    // Only direct fills can be duplicates of each other. Nested ones may stand in branches that
    // exclude one another, so two branches may both fill 'title'.
    if (!fill.nested) {
      if (direct_names_.find(slot))
        return error_at(
            source_, at,
            "Duplicate <c-fill> with name='" + std::string(slot) + "' found. Each fill name can only appear once.");
      direct_names_.add(slot, true);
    }
    // Nested fills are entered too, so a required slot counts as filled even if only one branch of
    // a condition fills it.
    filled_.insert(slot);
    ++fill_count_;
    return std::nullopt;
  }

  // Repeated names in nested fills each add to the count, so passing here does not prove that each
  // required slot is filled; required_names() settles that.
  Status required_count() const {
    const std::size_t r = rules_->required_slots.size();
    if (fill_count_ >= r) return std::nullopt;
    return fail("Tag '<" + std::string(name_) + ">' requires " + std::to_string(r) + " slot(s), but only " +
                std::to_string(fill_count_) + " <c-fill> tag(s) were provided.");
  }

  Status required_names() const {
    for (const auto& required : rules_->required_slots)
      if (!filled_.count(required))
        return fail("Tag '<" + std::string(name_) + ">' must have a slot named '" + required + "'.");
    return std::nullopt;
  }

  const Node& node_;
  const TokenText& name_;
  const TagRules* rules_;
  std::string_view source_;
  // These sets hold views of names in the node's tokens, not copies.
  std::unordered_set<std::string_view> filled_;
  std::unordered_set<std::string_view> allowed_filled_;
  NameIndex<bool> direct_names_;
  std::size_t fill_count_ = 0;
  std::size_t direct_dynamic_ = 0;
  bool any_dynamic_ = false;
  bool dynamic_in_loop_ = false;
};

}  // namespace

// Walks the body and the bodies of control-flow tags in document order, with its own stack in
// place of recursion, so deep nesting does not use up the call stack.
Status check_fill_siblings(const std::vector<TemplateElement>& elements, std::string_view source) {
  struct Frame {
    const std::vector<TemplateElement>* elements;
    std::size_t next;
  };
  WalkStack<Frame> stack({&elements, 0});
  for (;;) {
    Frame& f = stack.top();
    if (f.next == f.elements->size()) {
      if (!stack.leave()) break;
      continue;
    }
    // The position moves on before a nested body is entered, so the outer list resumes after that
    // node. The frame reference is not used past enter(); the next turn fetches the top again.
    const TemplateElement& element = (*f.elements)[f.next++];
    if (const auto* node = element.node()) {
      const TokenText& name = node->name();
      // The content of a fill is free, so its body is not entered.
      if (name == "c-fill") continue;
      // Goes by the tag name alone: a plain element that carries a control-flow attribute is still
      // content beside the fills.
      if (is_control_flow_tag(name)) {
        if (const auto* wb = std::get_if<NodeWithBody>(&node->v)) stack.enter({&wb->body.elements, 0});
        continue;
      }
      return error_at(source, node->start_tag().token,
                      "Tag '<" + std::string(name) + ">'" + std::string(kInsideFills) + ".");
    }
    if (const auto* expr = element.expr())
      return error_at(source, expr->token, "Expression" + std::string(kInsideFills) + ".");
    const Text& text = element.as_text();
    if (!is_blank_text(text))
      return error_at(source, text.token,
                      "Text" + std::string(kInsideFills) + " (whitespace-only text is allowed for formatting).");
  }
  return std::nullopt;
}

Status validate_slots_and_fills(const Node& node, const std::vector<CollectedFill>& fills, const ParserContext& ctx) {
  const TokenText& name = node.name();
  // Plain HTML tags and the reserved structural tags take no slots, so they pass unchecked.
  if (!starts_with_c_dash(name) || is_reserved_structural_tag(name)) return std::nullopt;
  SlotCheck check(node, find_tag_rules(name, *ctx.tag_rules), ctx);
  if (!fills.empty()) return check.with_fills(fills);
  bool has_content = false;
  if (const auto* wb = std::get_if<NodeWithBody>(&node.v))
    for (const auto& element : wb->body.elements) {
      // An expression or a child node counts as content, and so does text that is not just
      // whitespace. A node without a body has none.
      const auto* text = element.text();
      if (!text || !is_blank_text(*text)) {
        has_content = true;
        break;
      }
    }
  return check.without_fills(has_content);
}

}  // namespace velto::template_parser::validation
