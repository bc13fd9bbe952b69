/*
 * Fixes how the byte span of a Fluent expression is recovered from the ranges of its names and
 * literals together with the source text. Those ranges leave out quotes, dollar signs, hyphens and
 * parentheses, so the span is widened by looking at the text around them, and a call's end is
 * found by scanning for its closing parenthesis. When the text does not fit the tree, the result
 * is an error and not an approximate span. The tests run from whole parsed sources, through trees
 * built by hand to disagree with their text, to the scan on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "fluent/parser.h"
#include "i18n/catalog/expression_span.h"

namespace velto::i18n {
namespace {

// The expression of the first placeable of the first message.
const fluent::Expression& first_expression(const fluent::ParseResult& result) {
  const auto& message = std::get<fluent::Message>(result.resource.body.at(0));
  for (const auto& element : message.value->elements) {
    if (const auto* placeable = std::get_if<fluent::Placeable>(&element)) return *placeable->expression;
  }
  throw std::logic_error("no placeable");
}

TEST(FindSelectSpan, WholeExpressionsFromLeafRanges) {
  struct Case {
    const char* name;
    std::string text;
    std::string covered;  // the text of the span
  };
  // A select is the exception to covering the whole expression: it ends where the last leaf of its
  // last variant ends, with no widening. A variant `{ F(1) }` therefore ends the span after `F`,
  // and `{ "s" }` ends it before the closing quote. The selector at the front is still widened, so
  // `$n` keeps its dollar sign and `-t.a(x: 1)` its hyphen. A nested placeable gives the span of
  // what it holds, without the inner braces.
  const Case cases[] = {
      {"variable", "k = Hello { $x }", "$x"},
      {"string literal with quotes", "k = { \"a b\" }", "\"a b\""},
      {"negative number", "k = { -1.5 }", "-1.5"},
      {"message attribute", "k = { msg.attr }", "msg.attr"},
      {"term", "k = { -brand }", "-brand"},
      {"term with arguments", "k = { -brand(case: \"gen\") }", "-brand(case: \"gen\")"},
      {"call with a parenthesis in a string", "k = { NUMBER($n, style: \"a)b\") }", "NUMBER($n, style: \"a)b\")"},
      {"call with an escaped quote too", "k = { NUMBER(\"\\\")\", x: \"(\") }", "NUMBER(\"\\\")\", x: \"(\")"},
      {"nested calls", "k = { F(G(1), H()) }", "F(G(1), H())"},
      {"callee then line feed before the parenthesis", "k = { FN  \n  (1) }", "FN  \n  (1)"},
      {"nested placeable", "k = { { $x } }", "$x"},
      {"select ends at the last variant's text", "k = { $n ->\n [one] a\n *[other] b c\n}",
       "$n ->\n [one] a\n *[other] b c"},
      {"select ending in a call ends at its name", "k = { $n ->\n *[other] { F(1) }\n}", "$n ->\n *[other] { F"},
      {"select ending in a string ends before its quote", "k = { $n ->\n *[other] { \"s\" }\n}",
       "$n ->\n *[other] { \"s"},
      {"select ending in a term ends at its attribute", "k = { $n ->\n *[o] { -t.a ->\n *[x] y\n } \n}",
       "$n ->\n *[o] { -t.a ->\n *[x] y"},
      {"term attribute with arguments as a selector", "k = { -t.a(x: 1) ->\n *[x] y\n}", "-t.a(x: 1) ->\n *[x] y"},
  };
  for (const Case& c : cases) {
    const auto result = fluent::parse_ftl_source(fluent::new_shared_source(c.text));
    ASSERT_TRUE(result.errors.empty()) << c.name;
    // The text must be the one that was parsed, because the leaf ranges are offsets into it.
    const auto span = find_select_span(first_expression(result), c.text);
    ASSERT_TRUE(span.ok()) << c.name << ": " << span.error().message;
    EXPECT_EQ(c.text.substr(span.value().start, span.value().end - span.value().start), c.covered) << c.name;
  }
}

TEST(FindExpressionSpan, DisagreementsAreInternalSourceMapErrors) {
  using fluent::SourceSpanText;
  // A failed ASSERT leaves only this lambda, so the checks after it still run. These errors carry
  // neither a start nor a path.
  auto expect_error = [](const I18nResult<ExpressionSpan>& result, const std::string& message) {
    ASSERT_FALSE(result.ok()) << message;
    EXPECT_EQ(result.error().code, "I18N_INTERNAL_SOURCE_MAP");
    EXPECT_EQ(result.error().message, message);
    EXPECT_FALSE(result.error().start.has_value());
    EXPECT_FALSE(result.error().path.has_value());
  };
  // A leaf at byte 0 has nothing in front of it, so the opening quote, dollar sign or hyphen
  // cannot be found. A quote after the leaf, as in the first check, does not help.
  const SourceSpanText at_zero = SourceSpanText::detached("x", 0, 1);
  expect_error(find_expression_span({fluent::StringLiteral{at_zero}}, "x\""), "string literal has no opening quote");
  expect_error(find_expression_span({fluent::VariableReference{{at_zero}}}, "x"), "variable has no dollar sign");
  expect_error(find_expression_span({fluent::TermReference{{at_zero}, {}, {}}}, "x"), "term has no leading hyphen");
  // Range 10..11 lies past the five bytes of this text; the next check uses 1..2, which starts in
  // the middle of a two-byte character.
  expect_error(find_expression_span({fluent::NumberLiteral{SourceSpanText::detached("1", 10, 11)}}, "12345"),
               "invalid operation range 10..11");
  expect_error(find_expression_span({fluent::NumberLiteral{SourceSpanText::detached("x", 1, 2)}}, "\xC3\xA9"),
               "invalid operation range 1..2");
  expect_error(find_expression_span({fluent::FunctionReference{{SourceSpanText::detached("FN", 0, 2)}, {}}}, "FN x"),
               "expected call parenthesis after byte 2");
  // The only closing parenthesis is inside the string, so it does not count and the call never
  // ends.
  expect_error(
      find_expression_span({fluent::FunctionReference{{SourceSpanText::detached("FN", 0, 2)}, {}}}, "FN(\"a)\""),
      "unterminated call after byte 2");

  // The end of a select comes from its last variant, so without variants there is no end to find.
  fluent::Expression select;
  select.value = fluent::SelectExpression{{fluent::NumberLiteral{SourceSpanText::detached("1", 0, 1)}}, {}};
  const auto no_variants = find_select_span(select, "1");
  ASSERT_FALSE(no_variants.ok());
  EXPECT_EQ(no_variants.error().message, "select has no variants");
}

TEST(FindCallClose, ScansPastNestedCallsAndStrings) {
  struct Case {
    const char* text;
    // The scan starts right after the callee's name, and the result is the offset just past the
    // closing parenthesis: in `F(a)` that parenthesis is at 3, so 4 is expected.
    std::uint64_t offset;
    std::int64_t expected;  // -1: error
  };
  // Blanks, tabs, line breaks and form feeds may stand before the opening parenthesis. In
  // `F("\\")` the second backslash is used up by the first, so the quote after it closes the
  // string and the call ends at 7.
  const Case cases[] = {
      {"F(a)", 1, 4}, {"F \t\r\n\f(a) tail", 1, 9}, {"F(G(1), \"(\")x", 1, 12}, {"F(\"\\\\\")", 1, 7}, {"F(\"a", 1, -1},
      {"F", 1, -1},
  };
  for (const Case& c : cases) {
    const auto close = find_call_close(c.text, c.offset);
    if (c.expected < 0) {
      EXPECT_FALSE(close.ok()) << c.text;
    } else {
      ASSERT_TRUE(close.ok()) << c.text;
      EXPECT_EQ(close.value(), static_cast<std::uint64_t>(c.expected)) << c.text;
    }
  }
}

}  // namespace
}  // namespace velto::i18n
