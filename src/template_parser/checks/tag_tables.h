// The language's built-in tag tables: the rules of its ten reserved tags,
// the control-flow groups and the tags that may precede c-elif, c-else and
// c-empty. Built once per process and only read afterwards.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser::validation {

inline constexpr std::array<std::string_view, 3> kConditionalGroup = {"c-if", "c-elif", "c-else"};
inline constexpr std::array<std::string_view, 2> kLoopGroup = {"c-for", "c-empty"};

// The order of the groups and of the names in each is part of the table.
inline constexpr std::array<std::span<const std::string_view>, 2> kControlFlowGroups = {
    std::span<const std::string_view>(kConditionalGroup), std::span<const std::string_view>(kLoopGroup)};

// Membership in the five names of the control-flow groups, byte for byte.
constexpr bool is_control_flow_tag(std::string_view name) {
  switch (name.size()) {
    case 4: return name == "c-if";
    case 5: return name == "c-for";
    case 6: return name == "c-elif" || name == "c-else";
    case 7: return name == "c-empty";
    default: return false;
  }
}

// The tags that may stand right before `name`, in a fixed order so that
// messages listing them read the same on every run; nullopt when `name` has
// no entry.
std::optional<std::span<const std::string_view>> allowed_predecessors(std::string_view name);

struct BuiltinTagRule {
  std::string_view tag;
  TagRules rules;
};

// The ten built-in entries in table order.
std::span<const BuiltinTagRule> builtin_tag_rules();
// Exact lookup in the built-in table.
const TagRules* find_builtin_tag_rules(std::string_view name);

// The rules that apply to a tag as written: the built-in entry (c-component
// and c-element found in any letter case after "c-"), else the caller's entry
// for the ASCII-lowercased name, else none.
const TagRules* find_tag_rules(std::string_view tag_name, const TagRulesMap& user_rules);

}  // namespace velto::template_parser::validation
