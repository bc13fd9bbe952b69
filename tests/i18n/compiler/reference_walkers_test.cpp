// The three pattern walkers (document order, a node before its arguments,
// repeats kept) and the reference stack's cycle and depth rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fluent/parser.h"
#include "i18n/compiler/reference_walkers.h"

namespace velto::i18n {
namespace {

// Joins the keys with single blanks and keeps order and repeats, so one string comparison checks
// all three. An empty list gives "".
std::string names(const std::vector<OutputKey>& keys) {
  std::string out;
  for (const OutputKey& key : keys) out += (out.empty() ? "" : " ") + output_name(key);
  return out;
}

std::string names(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : " ") + id;
  return out;
}

TEST(ReferenceWalkers, DocumentOrderWithRepeats) {
  struct Case {
    const char* text;
    const char* messages;
    const char* terms;
  };
  // In the second row "outer" comes before "inner", as a term is listed ahead of its arguments. A
  // term used as a selector counts too, by its id without the attribute, which is why the third
  // row yields "t" twice. Function names and named literal arguments add nothing.
  const Case cases[] = {
      {"k = {a} {a.attr} {a}", "a a.attr a", ""},
      {"k = { -outer(m, -inner(n)) }", "m n", "outer inner"},
      {"k = { -t.style ->\n *[a] { b }\n} {-t}", "b", "t t"},
      {"k = { $n ->\n [one] { c }\n *[other] { FN(d, e.x, k: 1) }\n}", "c d e.x", ""},
      {"k = {{ { deep } }} text", "deep", ""},
      {"k = plain", "", ""},
  };
  for (const Case& c : cases) {
    const fluent::ParseResult parsed = fluent::parse_ftl_source(fluent::new_shared_source(c.text));
    ASSERT_TRUE(parsed.errors.empty()) << c.text;
    const fluent::Pattern& pattern = *std::get<fluent::Message>(parsed.resource.body.at(0)).value;
    EXPECT_EQ(names(message_references(pattern)), c.messages) << c.text;
    EXPECT_EQ(names(term_references(pattern)), c.terms) << c.text;
  }
}

TEST(ReferenceWalkers, FirstVariableUse) {
  struct Case {
    const char* text;
    const char* name;
    // Byte offset in the whole text: in the first row "$" is at 13, so "b" is at 14.
    std::optional<std::uint64_t> start;  // of the name, after "$"
  };
  // The fourth row needs a match on the full name, as $xy comes before $x. The last row finds the
  // first of two uses in attributes.
  const Case cases[] = {
      {"k = { FN($a, $b) }", "b", 14},
      {"k = { $x ->\n [one] {$y}\n *[other] {$x}\n}", "x", 7},
      {"k = { $x ->\n [one] {$y}\n *[other] {$x}\n}", "y", 21},
      {"k = { $xy } { $x }", "x", 15},
      {"k = { $x }", "z", std::nullopt},
      {"k = v\n  .a = { $late }\n  .b = { $late }", "late", 16},
  };
  for (const Case& c : cases) {
    const fluent::ParseResult parsed = fluent::parse_ftl_source(fluent::new_shared_source(c.text));
    ASSERT_TRUE(parsed.errors.empty()) << c.text;
    // Takes the whole message, not just its value pattern, so that attributes are searched as
    // well.
    const auto found = find_variable_use(std::get<fluent::Message>(parsed.resource.body.at(0)), c.name);
    ASSERT_EQ(found.has_value(), c.start.has_value()) << c.text;
    if (found) {
      EXPECT_EQ(found->start, *c.start) << c.text;
      EXPECT_EQ(found->end - found->start, std::string(c.name).size()) << c.text;
    }
  }
}

TEST(ReferenceStack, NodesCyclesAndDepth) {
  ReferenceStack stack;
  const ReferenceNode hello = OutputKey{"hello", std::nullopt};
  const ReferenceNode title = OutputKey{"hello", "title"};
  const ReferenceNode term = TermNode{0, "brand"};
  // push returns an error when it refuses, so a false result means the node went on.
  ASSERT_FALSE(stack.push(hello));
  ASSERT_FALSE(stack.push(term));
  EXPECT_TRUE(stack.contains(hello));
  EXPECT_FALSE(stack.contains(title));
  // A term node is identified by its catalog index as well as its name, so the same name in
  // another catalog is no cycle.
  EXPECT_FALSE(stack.contains(ReferenceNode{TermNode{1, "brand"}}));
  EXPECT_EQ(reference_cycle_error(title).message, "public reference cycle reaches hello.title");
  EXPECT_EQ(reference_cycle_error(term).message, "message/term reference cycle reaches -brand");
  EXPECT_EQ(reference_cycle_error(term).code, "I18N_REFERENCE_CYCLE");

  // Two nodes are on the stack already; numbering the rest by the current size keeps their names
  // distinct up to the limit.
  while (stack.size() < ReferenceStack::kMaxDepth) {
    ASSERT_FALSE(stack.push(OutputKey{"m" + std::to_string(stack.size()), std::nullopt}));
  }
  const auto error = stack.push(OutputKey{"last", std::nullopt});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, "I18N_REFERENCE_DEPTH");
  EXPECT_EQ(error->message, "reference chain is deeper than 100 definitions at last");
  EXPECT_FALSE(error->path.has_value());
  stack.pop();
  // One pop makes room for one push, which shows that the refused node was not left behind. The
  // term is already on the stack, so push itself checks depth only and repeats are found with
  // contains.
  EXPECT_FALSE(stack.push(term));
}

}  // namespace
}  // namespace velto::i18n
