// The built-in tables and the tag-name tests they are read with.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "template_parser/checks/tag_classes.h"
#include "template_parser/checks/tag_tables.h"

namespace velto::template_parser::validation {
namespace {

using Groups = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Pins the built-in tag rules, the control-flow tables and the predicates that classify tag names
// and attribute keys. Expected values are written out by hand and compared in order, so moving an
// entry fails as surely as changing one. Rule lookups are compared by address rather than by
// content, which ties the lookup functions to one shared set of entries. Many rows are near misses
// in letter case or prefix, because the predicates differ in how much case they ignore.
struct BuiltinRow {
  const char* tag;
  // An absent list and an empty one are different expectations: c-slot has nullopt while c-else
  // has an empty list, and comparing optionals keeps the two apart.
  std::optional<Groups> allowed;
  Groups required;
  std::optional<Names> slots;
};

TEST(TagTables, BuiltinRulesAreTheTenEntriesInTableOrder) {
  const std::vector<BuiltinRow> expected = {
      {"c-if", Groups{{"cond"}}, {{"cond"}}, std::nullopt},
      {"c-elif", Groups{{"cond"}}, {{"cond"}}, std::nullopt},
      {"c-else", Groups{}, {}, std::nullopt},
      {"c-for", Groups{{"each"}}, {{"each"}}, std::nullopt},
      {"c-empty", Groups{}, {}, std::nullopt},
      {"c-raw", Groups{}, {}, std::nullopt},
      {"c-fill", Groups{{"name", "c-name"}, {"data"}, {"fallback"}}, {{"name", "c-name", "c-bind"}}, std::nullopt},
      {"c-slot", std::nullopt, {}, std::nullopt},
      {"c-component", std::nullopt, {{"is", "c-is", "c-bind"}}, std::nullopt},
      {"c-element", std::nullopt, {{"is", "c-is", "c-bind"}}, Names{"default"}},
  };
  const auto table = builtin_tag_rules();
  // Stops the test before the loop below could index past the end of a shorter table.
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].tag);
    EXPECT_EQ(table[i].tag, expected[i].tag);
    EXPECT_EQ(table[i].rules.allowed_attrs, expected[i].allowed);
    EXPECT_EQ(table[i].rules.required_attrs, expected[i].required);
    EXPECT_EQ(table[i].rules.allowed_slots, expected[i].slots);
    // These two fields have no column in BuiltinRow because they must be empty for each built-in
    // entry.
    EXPECT_TRUE(table[i].rules.required_slots.empty());
    EXPECT_TRUE(table[i].rules.slot_data_fields.empty());
    // Compares addresses, so the lookup must return the very entry seen through the table. This
    // also requires builtin_tag_rules to hand out a view or reference to shared storage, since a
    // copied table would have other addresses.
    EXPECT_EQ(find_builtin_tag_rules(expected[i].tag), &table[i].rules);
  }
}

TEST(TagTables, BuiltOnceAndSharedAcrossThreads) {
  // Sized up front and never resized, so each thread can write its own slot without a lock.
  std::vector<const TagRules*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = find_builtin_tag_rules("c-fill"); });
  // All writes must be finished before the slots are read; join provides that ordering.
  for (auto& t : threads) t.join();
  for (const TagRules* r : seen) EXPECT_EQ(r, seen.front());
}

TEST(TagTables, ControlFlowGroupsAndPredecessorsKeepTheirOrder) {
  ASSERT_EQ(kControlFlowGroups.size(), 2u);
  EXPECT_EQ(Names(kControlFlowGroups[0].begin(), kControlFlowGroups[0].end()), (Names{"c-if", "c-elif", "c-else"}));
  EXPECT_EQ(Names(kControlFlowGroups[1].begin(), kControlFlowGroups[1].end()), (Names{"c-for", "c-empty"}));
  for (auto group : kControlFlowGroups)
    for (auto name : group) EXPECT_TRUE(is_control_flow_tag(name)) << name;
  // The match is byte for byte over the whole name: other letter case, a trailing space, the bare
  // prefix and the empty name all fail.
  for (std::string_view name : {"c-IF", "C-if", "c-fill", "c-if ", "", "c-", "c-elsE"})
    EXPECT_FALSE(is_control_flow_tag(name)) << name;

  // Tags that continue a group list what may come before them, and c-elif lists itself so that a
  // chain can go on. An opener such as c-if, a name in other case and a plain element give nullopt
  // instead of an empty list.
  const std::pair<const char*, std::optional<Names>> rows[] = {
      {"c-elif", Names{"c-if", "c-elif"}},
      {"c-else", Names{"c-if", "c-elif"}},
      {"c-empty", Names{"c-for"}},
      {"c-if", std::nullopt},
      {"c-Else", std::nullopt},
      {"div", std::nullopt},
  };
  for (const auto& [name, want] : rows) {
    auto got = allowed_predecessors(name);
    // Comparing presence first makes it valid to dereference want below, where only got is tested.
    ASSERT_EQ(got.has_value(), want.has_value()) << name;
    if (got) {
      EXPECT_EQ(Names(got->begin(), got->end()), *want) << name;
    }
  }
}

// An exact built-in name wins over the caller's entry. After a lower-case "c-", component and
// element are found in any case, as "c-COMPONENT" shows. Other names are looked up in lower case
// in the caller's map, so "C-if" reaches the user's "c-if" and "C-element" finds nothing.
TEST(TagTables, RuleLookupPrefersTheBuiltinEntry) {
  TagRulesMap user;
  user["c-if"].required_attrs = {{"user"}};
  user["c-card"].required_attrs = {{"user"}};
  // Out of reach by lookup: "c-Card" is folded first and must yield the entry stored under
  // "c-card".
  user["c-Card"].required_attrs = {{"never"}};
  user["div"].required_attrs = {{"user"}};
  const std::pair<const char*, const TagRules*> cases[] = {
      {"c-if", find_builtin_tag_rules("c-if")},
      {"c-IF", &user.at("c-if")},  // no built-in entry, so the caller's
      {"C-if", &user.at("c-if")},
      {"c-COMPONENT", find_builtin_tag_rules("c-component")},
      {"c-Element", find_builtin_tag_rules("c-element")},
      {"C-element", nullptr},
      {"c-Card", &user.at("c-card")},
      {"DIV", &user.at("div")},
      {"span", nullptr},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(find_tag_rules(name, user), want) << name;
}

// Only the "c-" prefix is case-sensitive here; the rest of the name is folded. So "c-IF" is
// reserved, although is_control_flow_tag rejects it, while "C-if" belongs to neither class. A
// prefixed name that is not reserved counts as a component, even the bare "c-", with c-element as
// the exception.
TEST(TagClasses, NameClasses) {
  struct Case {
    const char* name;
    bool reserved, component;
  };
  const Case cases[] = {
      {"c-if", true, false},       {"c-IF", true, false},        {"C-if", false, false},  {"c-slot", true, false},
      {"c-Raw", true, false},      {"c-component", false, true}, {"c-card", false, true}, {"c-MyComp", false, true},
      {"c-element", false, false}, {"c-Element", false, false},  {"c-fill", true, false}, {"div", false, false},
      {"C-card", false, false},    {"c-", false, true},          {"c-iff", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_reserved_structural_tag(c.name), c.reserved) << c.name;
    EXPECT_EQ(is_component_tag(c.name), c.component) << c.name;
  }
}

// On c-element both the tag and the key ignore case after the exact "c-" prefix, so "c-IS" is
// dynamic but "C-is" is not. On c-component the key must match exactly, so "c-IS" is no dynamic
// key there.
TEST(TagClasses, IsAttributes) {
  struct Case {
    const char* tag;
    const char* attr;
    bool is_static, is_dynamic;
  };
  const Case cases[] = {
      {"c-element", "is", true, false},    {"c-ELEMENT", "Is", true, false},     {"C-element", "is", false, false},
      {"c-element", "c-IS", false, true},  {"c-element", "C-is", false, false},  {"c-component", "is", true, false},
      {"c-Component", "Is", false, false}, {"c-component", "c-is", false, true}, {"c-component", "c-IS", false, false},
      {"c-card", "is", false, false},      {"div", "c-is", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_static_is_attribute(c.tag, c.attr), c.is_static) << c.tag << " " << c.attr;
    EXPECT_EQ(is_dynamic_is_attribute(c.tag, c.attr), c.is_dynamic) << c.tag << " " << c.attr;
  }
}

// One leading "c-" is optional, and what remains must be "$c-props" or begin with "@" or "x-on:".
// Thus "c-@click" passes, "c-c-@click" fails because a single prefix is removed, and "x-on" fails
// for want of its colon.
TEST(TagClasses, ClientDirectiveKeys) {
  for (std::string_view key : {"$c-props", "c-$c-props", "@click", "c-@click", "x-on:click", "c-x-on:click", "@"})
    EXPECT_TRUE(is_client_directive_key(key)) << key;
  for (std::string_view key : {"c-", "x-on", "c-x-on", "", "$C-props", "c-c-@click", "data-@x", "C-@click"})
    EXPECT_FALSE(is_client_directive_key(key)) << key;
}

}  // namespace
}  // namespace velto::template_parser::validation
