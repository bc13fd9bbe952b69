/*
 * Holds the built-in rules and the lists of permitted predecessors, and finds the rules for a tag
 * name. The rule table is assembled on first use by joining attribute rows with slot rows, and
 * later lookups scan that same table. A lookup for a tag as written tries the built-in entries
 * first and turns to the caller's map only if none fits.
 */
#include "template_parser/checks/tag_tables.h"

#include <string>
#include <vector>

#include "template_parser/checks/tag_classes.h"
#include "text/ascii.h"

namespace velto::template_parser::validation {

namespace {

using Groups = std::vector<std::vector<std::string>>;

// For `allowed`, nullopt means no limit and an empty list means no attributes. Names within an
// inner group are alternatives: at most one may appear if the group is in `allowed`, at least one
// must if it is in `required`.
struct RuleRow {
  std::string_view tag;
  std::optional<Groups> allowed;
  Groups required;
};

struct SlotRow {
  std::string_view tag;
  std::optional<std::vector<std::string>> allowed;
  std::vector<std::string> required;
};

// Static storage keeps the spans handed out by allowed_predecessors valid after it returns.
constexpr std::array<std::string_view, 2> kAfterConditional = {"c-if", "c-elif"};
constexpr std::array<std::string_view, 1> kAfterLoop = {"c-for"};

std::vector<BuiltinTagRule> build_builtin_rules() {
  const std::vector<RuleRow> rule_rows = {
      {"c-if", Groups{{"cond"}}, {{"cond"}}},
      {"c-elif", Groups{{"cond"}}, {{"cond"}}},
      {"c-else", Groups{}, {}},
      {"c-for", Groups{{"each"}}, {{"each"}}},
      {"c-empty", Groups{}, {}},
      {"c-raw", Groups{}, {}},
      {"c-fill", Groups{{"name", "c-name"}, {"data"}, {"fallback"}}, {{"name", "c-name", "c-bind"}}},
      {"c-slot", std::nullopt, {}},
      {"c-component", std::nullopt, {{"is", "c-is", "c-bind"}}},
      {"c-element", std::nullopt, {{"is", "c-is", "c-bind"}}},
  };
  const std::vector<SlotRow> slot_rows = {
      {"c-component", std::nullopt, {}},
      {"c-element", std::vector<std::string>{"default"}, {}},
  };
  std::vector<BuiltinTagRule> table;
  table.reserve(rule_rows.size());
  for (const auto& row : rule_rows) {
    BuiltinTagRule entry{row.tag, {}};
    entry.rules.allowed_attrs = row.allowed;
    entry.rules.required_attrs = row.required;
    for (const auto& slots : slot_rows) {
      // Rows are joined by tag name; a tag without a slot row keeps the default slot fields of
      // TagRules.
      if (slots.tag != row.tag) continue;
      entry.rules.allowed_slots = slots.allowed;
      entry.rules.required_slots = slots.required;
    }
    table.push_back(std::move(entry));
  }
  return table;
}

}  // namespace

std::optional<std::span<const std::string_view>> allowed_predecessors(std::string_view name) {
  if (name == "c-elif" || name == "c-else") return std::span<const std::string_view>(kAfterConditional);
  if (name == "c-empty") return std::span<const std::string_view>(kAfterLoop);
  return std::nullopt;
}

std::span<const BuiltinTagRule> builtin_tag_rules() {
  // A function-local static is initialised once, thread-safely.
  static const std::vector<BuiltinTagRule> table = build_builtin_rules();
  return table;
}

// The pointer refers into the static table, so it stays valid and callers need not free it.
const TagRules* find_builtin_tag_rules(std::string_view name) {
  for (const auto& entry : builtin_tag_rules())
    if (entry.tag == name) return &entry.rules;
  return nullptr;
}

const TagRules* find_tag_rules(std::string_view tag_name, const TagRulesMap& user_rules) {
  // Both names return here, so a caller's entry for them is never consulted.
  if (is_c_component_name(tag_name)) return find_builtin_tag_rules("c-component");
  if (is_c_element_name(tag_name)) return find_builtin_tag_rules("c-element");
  // Four bytes is the length of the shortest built-in name, "c-if". The match is exact: "c-IF"
  // finds nothing here and goes on to the caller's entry for "c-if".
  if (tag_name.size() >= 4 && tag_name[0] == 'c' && tag_name[1] == '-')
    if (const TagRules* rules = find_builtin_tag_rules(tag_name)) return rules;
  if (user_rules.empty()) return nullptr;
  // Caller keys must be in lower case to be found. The result points into `user_rules` and lasts
  // only as long as that entry.
  auto it = user_rules.find(ascii::to_lower(tag_name));
  return it == user_rules.end() ? nullptr : &it->second;
}

}  // namespace velto::template_parser::validation
