/*
 * Checks the attributes of one start tag against the rules found for its name and reports the
 * first breach as an error placed at the tag's token. Subjects filters the attributes, and the
 * allowed groups, the exclusive use of each group and the required groups are then tested against
 * what it lets through, in that order. A c-bind attribute ends the check before the required
 * groups, since the attributes it supplies are not known here.
 */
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

// With no groups at all this is false for any name, which is how an empty allowed list forbids all
// subjects.
bool in_any_group(const std::vector<std::vector<std::string>>& groups, std::string_view name) {
  for (const auto& group : groups)
    if (contains(group, name)) return true;
  return false;
}

// The attribute keys the rules look at: meta attributes, c-bind, the props
// directive and, on component tags, event handlers take no part. Read in
// place: the tags these rules cover are mostly control flow, met on every
// page, and their keys are looked at once or twice.
class Subjects {
 public:
  explicit Subjects(const HtmlStartTag& tag) : tag_(tag), component_(is_component_tag(tag.name.content)) {}

  // Calls `f` with the key of each subject in the order written; `where` and `count` both run on
  // it, so they agree on what is a subject.
  template <class F>
  void each(F f) const {
    for (const auto& attr : tag_.attrs)
      if (is_subject(attr)) f(std::string_view(attr.key.content));
  }
  // The subjects that `keep` holds for, in order.
  template <class P>
  std::vector<std::string_view> where(P keep) const {
    std::vector<std::string_view> out;
    each([&](std::string_view a) {
      if (keep(a)) out.push_back(a);
    });
    return out;
  }
  // Counts without building a list, so a tag that passes the allowed checks allocates no vector;
  // repeated keys count each time.
  template <class P>
  std::size_t count(P keep) const {
    std::size_t n = 0;
    each([&](std::string_view a) { n += keep(a) ? 1 : 0; });
    return n;
  }

 private:
  bool is_subject(const HtmlAttr& attr) const {
    if (attr.kind == HtmlAttrKind::Meta) return false;
    std::string_view key = attr.key.content;
    if (key == "c-bind" || key == "$c-props" || key == "c-$c-props") return false;
    // On other tags event handlers stay subjects, so a rule with an allowed list can reject them.
    return !(component_ && is_event_handler_key(key));
  }

  // Held by reference: the tag must outlive this object.
  const HtmlStartTag& tag_;
  const bool component_;
};

// True when at least one subject matches a member of the group. The two `is` helpers add the
// case-folded spellings, so "IS" on c-element meets the member "is"; for tags other than c-element
// and c-component they return false and only exact equality counts.
bool group_met(const std::vector<std::string>& group, std::string_view tag, const Subjects& subjects) {
  for (const auto& member : group) {
    const auto meets = [&](std::string_view a) {
      return a == member || (member == "is" && is_static_is_attribute(tag, a)) ||
             (member == "c-is" && is_dynamic_is_attribute(tag, a));
    };
    if (subjects.count(meets) != 0) return true;
  }
  return false;
}

}  // namespace

Status validate_tag_rules(const Node& node, const TagRulesMap& user_rules, std::string_view source) {
  const HtmlStartTag& tag = node.start_tag();
  const TokenText& name = tag.name.content;
  const TagRules* rules = find_tag_rules(name, user_rules);
  if (!rules) return std::nullopt;
  const Subjects subjects(tag);
  auto fail = [&](std::string message) -> Status { return error_at(source, tag.token, std::move(message)); };

  // Without an allowed list any attribute is accepted and the one-per-group test is skipped too.
  if (rules->allowed_attrs) {
    const auto& groups = *rules->allowed_attrs;
    const auto is_invalid = [&](std::string_view a) { return !in_any_group(groups, a); };
    // For c-else, whose list is empty, an attribute "cond" gives "...following attributes: ''.
    // Found invalid attributes: cond."
    if (subjects.count(is_invalid) != 0) {
      const std::vector<std::string_view> invalid = subjects.where(is_invalid);
      std::string m = "Tag '<" + std::string(name) + ">' can only have the following attributes: '";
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
      const auto in_group = [&](std::string_view a) { return contains(group, a); };
      // The members of a group exclude each other: `name` with `c-name` on c-fill counts 2 and
      // fails. The same key written twice also counts 2.
      if (subjects.count(in_group) > 1) {
        const std::vector<std::string_view> found = subjects.where(in_group);
        std::string m = "Tag '<" + std::string(name) + ">' must have only one of the attributes: ";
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
  // This must come after the allowed checks, which c-bind does not excuse, and before the required
  // ones. Subjects hides c-bind, so a "c-bind" member in a required group could not be met below;
  // it serves to name the option in the message.
  if (has_bind) return std::nullopt;
  for (const auto& group : rules->required_attrs) {
    // Every group needs a match, and the first one without is reported.
    if (group_met(group, name, subjects)) continue;
    if (group.size() == 1)
      return fail("Tag '<" + std::string(name) + ">' must have a '" + group.front() + "' attribute.");
    std::string m = "Tag '<" + std::string(name) + ">' must have one of the following attributes: '";
    join_into(m, group, "', '");
    m += "'.";
    return fail(std::move(m));
  }
  return std::nullopt;
}

}  // namespace velto::template_parser::validation
