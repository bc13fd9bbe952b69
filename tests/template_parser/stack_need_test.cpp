// The nesting read from a template's text: never less than the text can
// nest (whatever its strings hold), and what it sets the stack by.
#include "template_parser/stack_need.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace velto::template_parser {
namespace {

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TextNesting, CountsEveryByteThatCanOpenALevel) {
  struct Case {
    const char* name;
    std::string text;
    TextNesting expected;
  };
  const Case cases[] = {
      {"text", "plain words", {0, 0, 0}},
      {"elements", "<div><p>x</p></div>", {4, 0, 10}},
      {"brackets closed inside a string", "{{ \")]}\" + ((a)) }}", {0, 4, 1}},
      {"operators", "{{ -a ** b.c }}", {0, 2, 4}},
      {"keywords as whole words", "{{ not a if note else await b }}", {0, 2, 3}},
      {"a keyword ending the text", "x not", {0, 0, 1}},
      {"keyword bytes inside words", "nothing iffy awaited", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextNesting got = text_nesting(c.text);
    EXPECT_EQ(got.elements, c.expected.elements);
    EXPECT_EQ(got.brackets, c.expected.brackets);
    EXPECT_EQ(got.levels, c.expected.levels);
  }
}

TEST(TextNesting, StopsAtWhatNoAcceptedTextExceeds) {
  const TextNesting huge = text_nesting(repeat("<p>{{ (-a) }}", 100000));
  const TextNesting deeper = text_nesting(repeat("<p>{{ (-a) }}", 200000));
  EXPECT_EQ(huge.elements, deeper.elements);
  EXPECT_EQ(huge.brackets, deeper.brackets);
  EXPECT_EQ(huge.levels, deeper.levels);
  EXPECT_EQ(parse_stack(huge), parse_stack(deeper));
}

TEST(StackNeed, GrowsWithEachKindOfNesting) {
  const TextNesting none{};
  for (const TextNesting deeper : {TextNesting{10, 0, 0}, TextNesting{0, 10, 0}, TextNesting{0, 0, 10}}) {
    EXPECT_GT(parse_stack(deeper), parse_stack(none));
    EXPECT_GT(format_walk_stack(1, deeper), format_walk_stack(1, none));
  }
  EXPECT_GT(format_walk_stack(2, none), format_walk_stack(1, none));
  EXPECT_GT(compile_stack(2), compile_stack(1));
  // A format parses its text too, and has frames above its walks.
  EXPECT_GE(format_walk_stack(0, none), parse_stack(none));
  EXPECT_GT(format_stack(0, none), format_walk_stack(0, none));
}

// Expressions are parsed at the same depth however deep their elements lie:
// a parse takes the larger of the two parts, not their sum.
TEST(StackNeed, AParseTakesTheLargerOfItsElementsAndItsExpressions) {
  const TextNesting elements{1000, 0, 0};
  const TextNesting expression{0, 10, 0};
  const TextNesting both{1000, 10, 0};
  EXPECT_EQ(parse_stack(both), std::max(parse_stack(elements), parse_stack(expression)));
}

}  // namespace
}  // namespace velto::template_parser
