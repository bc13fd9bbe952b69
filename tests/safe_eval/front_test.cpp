// transform_expression and parse_wrapped_expression: record positions,
// comments, and parse errors mapped back into the caller's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "safe_eval/safe_eval.h"

namespace velto::safe_eval {
namespace {

// Checks the step before the rewrite: the source is put in brackets and parsed, and the names
// read, walrus targets and comments come back as tokens placed in the caller's own text. tok
// builds an expected token from byte start, byte end, line and column; offsets count from 0, lines
// and columns from 1. Inputs that must succeed go through transform_ok, while error tests call
// transform_expression directly and compare its message.
Token tok(const char* content, std::uint32_t start, std::uint32_t end, std::uint32_t line, std::uint32_t column) {
  return Token{content, start, end, LineCol{line, column}};
}

// EXPECT reports a failed transform with its source and error but does not stop the test, so the
// caller still goes on to compare the output.
TransformResult transform_ok(std::string_view source) {
  TransformResult r = transform_expression(source);
  EXPECT_TRUE(r.ok) << source << " -> " << r.error;
  return r;
}

TEST(TransformExpression, RecordsCarryCallerPositions) {
  struct Case {
    const char* source;
    std::vector<Token> used;
    std::vector<Token> assigned;
  };
  const Case cases[] = {
      {"x", {tok("x", 0, 1, 1, 1)}, {}},
      {"\n  y", {tok("y", 3, 4, 2, 3)}, {}},
      // Columns count characters, offsets count bytes.
      {"é + z", {tok("é", 0, 2, 1, 1), tok("z", 5, 6, 1, 5)}, {}},
      {"a +\r\nb +\rc", {tok("a", 0, 1, 1, 1), tok("b", 5, 6, 2, 1), tok("c", 9, 10, 3, 1)}, {}},
      // Two reads of one name, sorted by position; the walrus target is assigned.
      {"x + (x := x)", {tok("x", 0, 1, 1, 1), tok("x", 10, 11, 1, 11)}, {tok("x", 5, 6, 1, 6)}},
      {"[y := x for x in xs]", {tok("xs", 17, 19, 1, 18)}, {tok("y", 1, 2, 1, 2)}},
      {"f(a)(b)", {tok("f", 0, 1, 1, 1), tok("a", 2, 3, 1, 3), tok("b", 5, 6, 1, 6)}, {}},
      {"f'{a}{b!r:{c}}'", {tok("a", 3, 4, 1, 4), tok("b", 6, 7, 1, 7), tok("c", 11, 12, 1, 12)}, {}},
  };
  for (const Case& c : cases) {
    TransformResult r = transform_ok(c.source);
    EXPECT_EQ(r.output.used_variables, c.used) << c.source;
    EXPECT_EQ(r.output.assigned_variables, c.assigned) << c.source;
  }
}

TEST(TransformExpression, CommentsComeFromTheTokenizer) {
  struct Case {
    const char* source;
    std::vector<Comment> comments;
  };
  // A comment is a pair of tokens, the whole with its '#' and the text after it, so the second
  // starts one byte and one column later. The line ending is left out: before a CRLF, "# c" still
  // ends at byte 5.
  const Case cases[] = {
      {"x # c", {{tok("# c", 2, 5, 1, 3), tok(" c", 3, 5, 1, 4)}}},
      {"x # it's", {{tok("# it's", 2, 8, 1, 3), tok(" it's", 3, 8, 1, 4)}}},
      {"x # c\r\n", {{tok("# c", 2, 5, 1, 3), tok(" c", 3, 5, 1, 4)}}},
      {"# only", {{tok("# only", 0, 6, 1, 1), tok(" only", 1, 6, 1, 2)}}},
      {"a  # one\n+ b #two",
       {{tok("# one", 3, 8, 1, 4), tok(" one", 4, 8, 1, 5)}, {tok("#two", 13, 17, 2, 5), tok("two", 14, 17, 2, 6)}}},
      {"'a#b'", {}},
      {"'''a\n#b'''", {}},
      {"'\\'#'", {}},
      {"r'\\'#'", {}},
      // A '#' in a string nested inside an f-string field is no comment.
      {"f\"{x + \"#\"}\"", {}},
      {"f'''{\nx # c\n}'''", {{tok("# c", 8, 11, 2, 3), tok(" c", 9, 11, 2, 4)}}},
  };
  for (const Case& c : cases) {
    TransformResult r = transform_ok(c.source);
    EXPECT_EQ(r.output.comments, c.comments) << c.source;
  }
}

TEST(TransformExpression, ParseErrorsPointIntoTheCallersText) {
  struct Case {
    // Held as std::string because one case has a null byte inside, where a C string would end
    // early.
    std::string source;
    std::string message;
  };
  // The wrapper adds one bracket in front and a newline and bracket behind. For "x +" the closing
  // bracket is at wrapped offset 5, so 4 for the caller, which is past the three bytes of source
  // and leaves no text to quote.
  const Case cases[] = {
      // The range reaches into the wrapper's closing part: numbers only.
      {"x +", "Parse error: invalid syntax at byte range 4..5"},
      {"a b", "Parse error: invalid syntax. Perhaps you forgot a comma? at byte range 2..3: 'b'"},
      {"f(a=1, bb)", "Parse error: positional argument follows keyword argument at byte range 7..9: 'bb'"},
      // The outer wrapper parenthesis is the unclosed one: clamped to 0.
      {"(", "Parse error: '(' was never closed at byte range 0..0"},
      // The first ')' closes the wrapper's '(': the wrapper's own ')' is left over.
      {"x)", "Parse error: unmatched ')' at byte range 3..4"},
      {std::string("a\0", 2),
       "Parse error: source code cannot contain null bytes at byte range 1..2: " + std::string("'\0'", 3)},
      {"'\xff'", "Parse error: invalid UTF-8 in source at byte range 1..2: '\xff'"},
      // Ranges never split a character.
      {"1é", "Parse error: invalid decimal literal at byte range 1..3: 'é'"},
      {"'\\ud8é'", "Parse error: invalid escape: truncated \\uXXXX escape at byte range 1..7: '\\ud8é'"},
  };
  for (const Case& c : cases) {
    TransformResult r = transform_expression(c.source);
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_EQ(r.error, c.message) << c.source;
    EXPECT_TRUE(r.output.used_variables.empty());
  }
}

TEST(ParseWrappedExpression, LoopClauseWrapperShiftsByItsPrefix) {
  std::string each = "x in";
  std::string wrapped = "(None for " + each + "\n)";
  // The prefix "(None for " is 10 bytes long and is taken off the range: the parser stops at the
  // closing bracket, byte 15 of the wrapped text, which is reported as 5..6.
  WrappedParseResult r = parse_wrapped_expression(wrapped, each, 10, 0);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Parse error: invalid syntax at byte range 5..6");

  std::string good = "x in xs";
  WrappedParseResult g = parse_wrapped_expression("(None for " + good + "\n)", good, 10, 0);
  ASSERT_TRUE(g.ok) << g.error;
  EXPECT_EQ(g.parsed.body->kind, pyast::ExprKind::GeneratorExp);
}

TEST(TransformExpression, RefusalLeavesNothingBehind) {
  // Both the read of x and the comment are valid on their own, so the empty lists below show that
  // a refusal hands back neither.
  TransformResult r = transform_expression("x + (await y) # c");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind("Validation Error: Unsupported expression: Await {", 0), 0u) << r.error;
  EXPECT_TRUE(r.output.used_variables.empty());
  EXPECT_TRUE(r.output.comments.empty());
}

TEST(SafeEvalDoc, SignatureThenFortyFourLines) {
  std::string_view doc = safe_eval_doc();
  constexpr std::string_view kHead = "safe_eval(source)\n--\n\n";
  // CPython reads a builtin's signature from the text before this marker. The test stops here on a
  // mismatch, since substr below throws if doc is shorter than the head.
  ASSERT_EQ(doc.substr(0, kHead.size()), kHead);
  std::string_view body = doc.substr(kHead.size());
  // 43 newlines with none at the end make 44 lines.
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 43);
  EXPECT_NE(body.back(), '\n');
  // An example shows what safe_eval returns, as Python prints the string.
  const std::string example = "    \"" + safe_eval("lambda x: x + my_var").text + "\"\n";
  EXPECT_NE(body.find("    >>> safe_eval(\"lambda x: x + my_var\")\n" + example), std::string_view::npos);
  EXPECT_EQ(doc.data()[doc.size()], '\0');  // handed to CPython as a C string
}

}  // namespace
}  // namespace velto::safe_eval
