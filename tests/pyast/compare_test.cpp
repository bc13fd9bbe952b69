/*
 * Parses pairs of expression texts and checks that structural equality ignores layout, redundant
 * parentheses and the spelling of string literals, while operators, names, argument kinds and
 * conversions still count.
 */
#include <gtest/gtest.h>

#include "pyast/compare.h"
#include "pyast/parser.h"

namespace velto::pyast {
namespace {

// A refused text is recorded as a test failure as well as giving false, so it can't pass for a
// pair that is merely unequal.
bool same(std::string_view a, std::string_view b) {
  ParseOutcome x = parse_expression(a);
  ParseOutcome y = parse_expression(b);
  EXPECT_TRUE(x.ok && y.ok) << a << " / " << b;
  return x.ok && y.ok && structurally_equal(x.parsed.body, y.parsed.body);
}

TEST(StructuralCompare, LayoutDoesNotCountShapeDoes) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"f(a,b)", "f(\n  a,\n  b,\n)", true},
      {"(a + b)", "a+b", true},
      {"'x' \"y\"", "\"xy\"", true},
      {"'\\x41'", "'A'", true},
      {"(1, 2)", "1, 2", true},
      {"a + b", "a - b", false},
      {"a + b * c", "(a + b) * c", false},
      {"f(a, b)", "f(a, *b)", false},
      {"f(x=1)", "f(y=1)", false},
      {"lambda a: a", "lambda b: a", false},
      {"x[1:]", "x[:1]", false},
      {"f'{x!r}'", "f'{x}'", false},
      {"b'a'", "'a'", false},
      {"{**a}", "{a: a}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace velto::pyast
