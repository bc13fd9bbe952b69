/*
 * Parses small texts and checks what is built on the result: offsets and comments kept by fragment
 * parsing, one spelling per number, token descriptions, and a one-line text form of a tree. Trees
 * are judged by source offset, by structural equality or by their text form. The last tests hold
 * the text form and structural equality to the same verdict on a fixed set of expressions.
 */
#include <gtest/gtest.h>

#include "pyast/compare.h"
#include "pyast/fragment.h"
#include "pyast/number_form.h"
#include "pyast/token_display.h"

namespace velto::pyast {
namespace {

TEST(FragmentParse, WhiteSpaceAroundTheExpressionIsNotPartOfIt) {
  for (const char* text : {"\n    x + 1\n  ", "  x + 1", "x + 1\r\n\t", "\r\n  x + 1"}) {
    // The first line's blanks would be an unexpected indent for parse_expression; parse_fragment
    // has to accept them.
    ParseOutcome p = parse_fragment(text);
    ASSERT_TRUE(p.ok) << text << ": " << p.error.display();
    // Offsets stay those of the given text.
    EXPECT_EQ(std::string_view(text).substr(p.parsed.body->start, 5), "x + 1") << text;
  }
  // A line break outside brackets is still refused, with a range in the text.
  ParseOutcome bad = parse_fragment("a\n+ b");
  EXPECT_FALSE(bad.ok);
  // The text is 5 bytes long, so an error range measured in it can't end later than 5.
  EXPECT_LE(bad.error.end, 5u);
  // White space alone holds no expression, so it is refused instead of giving an empty result.
  EXPECT_FALSE(parse_fragment("  \n ").ok);
}

TEST(FragmentParse, CommentLinesBeforeTheExpressionSetNoIndentation) {
  // A tag laid out over lines: comment lines, then the code at the tag's
  // indentation.
  for (const char* text : {"\n  # c\n  x + 1\n", " # c\n    x + 1 ", "# a\n\n\t# b\n\tx + 1", "\r\n  # c\r\n  x + 1"}) {
    ParseOutcome p = parse_fragment(text);
    ASSERT_TRUE(p.ok) << text << ": " << p.error.display();
    EXPECT_EQ(std::string_view(text).substr(p.parsed.body->start, 5), "x + 1") << text;
    std::size_t comments = 0;
    // Each comparison adds 0 or 1, which counts the comment tokens: skipped comment lines must
    // still be in the token list.
    for (const Token& t : p.parsed.tokens) comments += t.kind == TokenKind::Comment;
    EXPECT_GE(comments, 1u) << text;
  }
  // Only the first line of code starts the expression: a second one is
  // still an indented line outside brackets.
  EXPECT_FALSE(parse_fragment("\n  # c\n  x\n  + 1\n").ok);
  EXPECT_FALSE(parse_fragment("# c\nx\n  + 1").ok);
}

TEST(NumberForm, SpellingsOfOneValueCompareEqual) {
  struct Case {
    const char* literal;
    const char* normal;
  };
  // Prefix, exponent and imaginary letters become lower case, hex digits upper case, and a bare
  // point gains its zero, so 5.E3 turns into 5.0e3. Underscores stay where they were.
  const Case cases[] = {{"0XFF", "0xFF"}, {"0xabc", "0xABC"}, {".5", "0.5"},  {"5.", "5.0"},      {"1E5", "1e5"},
                        {"10J", "10j"},   {"0O17", "0o17"},   {"0B1", "0b1"}, {"1_000", "1_000"}, {"5.E3", "5.0e3"}};
  for (const Case& c : cases) EXPECT_EQ(normalize_number(c.literal), c.normal) << c.literal;
  ParseOutcome a = parse_expression("0XFF + .5");
  ParseOutcome b = parse_expression("0xFF + 0.5");
  // One hex digit differs here, so the values differ and normalizing must not hide it.
  ParseOutcome c = parse_expression("0xFE + 0.5");
  ASSERT_TRUE(a.ok && b.ok && c.ok);
  EXPECT_TRUE(structurally_equal(a.parsed.body, b.parsed.body));
  EXPECT_FALSE(structurally_equal(a.parsed.body, c.parsed.body));
}

TEST(TokenDisplay, KindNamesAndDescriptions) {
  ParseOutcome p = parse_expression("f(x, 1.5) if not y else None  # c");
  ASSERT_TRUE(p.ok);
  std::vector<std::string> got;
  for (const Token& t : p.parsed.tokens) {
    // Trivia is dropped first, which is why the trailing comment has no entry in the wanted list.
    if (!is_trivia_token(t.kind)) got.push_back(token_description(t, p.parsed.source));
  }
  std::vector<std::string> want{"Name:f", "Lpar:(",  "Name:x", "Comma:,",   "Float:1.5", "Rpar:)",
                                "If:if",  "Not:not", "Name:y", "Else:else", "None:None"};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace velto::pyast

#include "pyast/comparable_form.h"

namespace velto::pyast {
namespace {

// A refused text fails the test and yields an empty string, so the body of a failed parse is never
// read.
std::string form(std::string_view text) {
  ParseOutcome p = parse_fragment(text);
  EXPECT_TRUE(p.ok) << text;
  return p.ok ? comparable_form(p.parsed.body) : std::string();
}

TEST(ComparableForm, LayoutFreeAndOneLine) {
  EXPECT_EQ(form("a+b"), form("a + b"));
  EXPECT_EQ(form("a+b"), form("(a + b)"));
  EXPECT_NE(form("a+b"), form("a - b"));
  EXPECT_EQ(form("f(\n  x,\n  0XFF,\n)"), form("f(x, 0xFF)"));
  EXPECT_EQ(form("'a' \"b\""), form("'ab'"));
  EXPECT_NE(form("f'{x!r}'"), form("f'{x}'"));
  EXPECT_NE(form("'a\\nb'"), form("'a b'"));
  // The literal's value holds a real line break; the form has to write it some other way to stay
  // on one line.
  EXPECT_EQ(form("'a\\nb'").find('\n'), std::string::npos);
  EXPECT_EQ(form("(None for item in items\n)"), form("(None for item  in items\n)"));
}

// Runs all 225 ordered pairs of the 15 texts, each text with itself included, so the form may
// neither merge different trees nor split equal ones.
TEST(ComparableForm, AgreesWithStructuralEquality) {
  const char* texts[] = {"a + b * c", "(a + b) * c", "f(a, *b)",    "f(a, b)", "f(x=1)",
                         "f(y=1)",    "lambda a: a", "lambda b: a", "x[1:]",   "x[:1]",
                         "{**a}",     "{a: a}",      "b'a'",        "'a'",     "x if y else z"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      ParseOutcome x = parse_expression(a);
      ParseOutcome y = parse_expression(b);
      ASSERT_TRUE(x.ok && y.ok);
      EXPECT_EQ(comparable_form(x.parsed.body) == comparable_form(y.parsed.body),
                structurally_equal(x.parsed.body, y.parsed.body))
          << a << " / " << b;
    }
  }
  // This makes 901 nested minus signs, deep but still under the parser's limit of 1000 levels.
  ParseOutcome d = parse_expression("-" + std::string(900, '-') + "x");
  ASSERT_TRUE(d.ok);
  EXPECT_FALSE(comparable_form(d.parsed.body).empty());
}

}  // namespace
}  // namespace velto::pyast
