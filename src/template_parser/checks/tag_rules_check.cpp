#include "template_parser/checks/tag_rules_check.h"

#include <string>
#include <vector>

#include "template_parser/checks/locate.h"
#include "template_parser/checks/tag_classes.h"
#include "template_parser/checks/tag_tables.h"

namespace velto::template_parser::validation {

namespace {

bool contains(const std::vector<std::string>& group, std::string_view name) {
  for (const auto& member : group)
    if (member == name) return true;
  return false;
}

bool in_any_group(const std::vector<std::vector<std::string>>& groups, std::string_view name) {
  for (const auto& group : groups)
    if (contains(group, name)) return true;
  return false;
}

// The attribute keys the rules look at: meta attributes, c-bind, the props
// directive and, on component tags, event handlers take no part.
std::vector<std::string_view> subject_names(const HtmlStartTag& tag) {
  const bool component = is_component_tag(tag.name.content);
  std::vector<std::string_view> names;
  names.reserve(tag.attrs.size());
  for (const auto& attr : tag.attrs) {
    if (attr.kind == HtmlAttrKind::Meta) continue;
    std::string_view key = attr.key.content;
    if (key == "c-bind" || key == "$c-props" || key == "c-$c-props") continue;
    if (component && is_event_handler_key(key)) continue;
    names.push_back(key);
  }
  return names;
}

bool group_met(const std::vector<std::string>& group, std::string_view tag,
               const std::vector<std::string_view>& subjects) {
  for (const auto& member : group) {
    for (std::string_view a : subjects) {
      if (a == member) return true;
      if (member == "is" && is_static_is_attribute(tag, a)) return true;
      if (member == "c-is" && is_dynamic_is_attribute(tag, a)) return true;
    }
  }
  return false;
}

}  // namespace

Status validate_tag_rules(const Node& node, const TagRulesMap& user_rules, std::string_view source) {
  const HtmlStartTag& tag = node.start_tag();
  const TokenText& name = tag.name.content;
  const TagRules* rules = find_tag_rules(name, user_rules);
  if (!rules) return std::nullopt;
  const std::vector<std::string_view> subjects = subject_names(tag);
  auto fail = [&](std::string message) -> Status { return error_at(source, tag.token, std::move(message)); };

  if (rules->allowed_attrs) {
    const auto& groups = *rules->allowed_attrs;
    std::vector<std::string_view> invalid;
    for (std::string_view a : subjects)
      if (!in_any_group(groups, a)) invalid.push_back(a);
    if (!invalid.empty()) {
      std::string m = "Tag '<" + name + ">' can only have the following attributes: '";
      bool first = true;
      for (const auto& group : groups)
        for (const auto& member : group) {
          if (!first) m += "', '";
          first = false;
          m += member;
        }
      m += "'. Found invalid attributes: ";
      join_into(m, invalid, ", ");
      m += ".";
      return fail(std::move(m));
    }
    for (const auto& group : groups) {
      std::vector<std::string_view> found;
      for (std::string_view a : subjects)
        if (contains(group, a)) found.push_back(a);
      if (found.size() > 1) {
        std::string m = "Tag '<" + name + ">' must have only one of the attributes: ";
        join_into(m, group, ", ");
        m += ", but found multiple: ";
        join_into(m, found, ", ");
        m += ".";
        return fail(std::move(m));
      }
    }
  }

  bool has_bind = false;
  for (const auto& attr : tag.attrs) has_bind = has_bind || attr.key.content == "c-bind";
  if (has_bind) return std::nullopt;
  for (const auto& group : rules->required_attrs) {
    if (group_met(group, name, subjects)) continue;
    if (group.size() == 1) return fail("Tag '<" + name + ">' must have a '" + group.front() + "' attribute.");
    std::string m = "Tag '<" + name + ">' must have one of the following attributes: '";
    join_into(m, group, "', '");
    m += "'.";
    return fail(std::move(m));
  }
  return std::nullopt;
}

}  // namespace velto::template_parser::validation
