/*
 * Tests the Python side of the template formatter, from small text helpers up to whole
 * expressions. The helpers normalize newlines, strip common indentation, place an expression
 * between tag braces, classify suppression comments and record the tokens around a comment. The
 * format tests then pass an expression, a width budget and a newline, and read back either a text
 * or a refusal. Later tests hold a parse derived from a fragment to the parse of the real wrapper
 * text, token by token and node by node, and try extreme input.
 */
#include "template_formatter/python/python_expression.h"

#include <gtest/gtest.h>

#include "pyast/ast_children.h"
#include "pyast/fragment.h"

namespace velto::template_formatter {
namespace {

TEST(PythonBridgeText, NormalizeNewlines) {
  std::string buffer;
  std::string_view plain = "a\nb";
  EXPECT_EQ(normalize_newlines(plain, buffer).data(), plain.data());  // no copy
  // The lone CR after c and the CRLF behind it are two breaks, so c is followed by two LFs.
  EXPECT_EQ(normalize_newlines("a\r\nb\rc\r\r\n", buffer), "a\nb\nc\n\n");
}

TEST(PythonBridgeText, DedentBlockKeepsStringLines) {
  // Blank lines at both ends go and the smallest indent, four here, comes off: six spaces before b
  // leave two. The blank line between b and c stays.
  EXPECT_EQ(dedent_block("\n\n    a\n      b\n\n    c\n"), "a\n  b\n\nc");
  EXPECT_EQ(dedent_block("\r\n  a\r\n  b\r\n"), "a\nb");
  // The continuation line of a triple-quoted string is part of its value.
  EXPECT_EQ(dedent_block("    f('''x\ny''')\n    z"), "f('''x\ny''')\nz");
  // The second line starts inside the f-string's literal text, so its two spaces stay although the
  // first line loses the same two.
  EXPECT_EQ(dedent_block("  f(f'''{a}\n  {b}''')"), "f(f'''{a}\n  {b}''')");
}

TEST(PythonBridgePlacement, OneLineAndBlockForms) {
  EXPECT_EQ(place_expression_tag("total + 1", 4, "\n", false), "{{ total + 1 }}");
  EXPECT_EQ(place_expression_tag("x", 2, "\n", true), "{{\n    x\n  }}");
  // A line break in the expression forces the block form even with the last argument false. The
  // contents move in by two columns, so the argument goes from 2 to 4, and LF comes out as CRLF.
  EXPECT_EQ(place_expression_tag("f(\n  a,\n)", 0, "\r\n", false), "{{\r\n  f(\r\n    a,\r\n  )\r\n}}");
  // Lines that begin inside a string are not moved.
  EXPECT_EQ(place_expression_tag("f('''a\nb''')", 2, "\n", true), "{{\n    f('''a\nb''')\n  }}");
}

TEST(PythonBridgeSuppression, Classification) {
  struct Case {
    const char* comment;
    SuppressionComment kind;
  };
  // The directive needs a # of its own and must end with its word: the second # after the noqa
  // code makes a skip, plain words before fmt do not, and offf is not off.
  const Case cases[] = {
      {"# fmt: off", SuppressionComment::Off},     {"#fmt:off", SuppressionComment::Off},
      {"# fmt:\toff", SuppressionComment::Off},    {"# yapf: disable", SuppressionComment::Off},
      {"# fmt: on", SuppressionComment::On},       {"# yapf: enable", SuppressionComment::On},
      {"# fmt: skip", SuppressionComment::Skip},   {"# noqa: E501 # fmt: skip", SuppressionComment::Skip},
      {"# fmt: offf", SuppressionComment::None},   {"# note fmt: skip", SuppressionComment::None},
      {"# format: off", SuppressionComment::None},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_suppression_comment(c.comment), c.kind) << c.comment;
  EXPECT_TRUE(expression_has_suppression_comment("f(a,  # fmt: skip\n b)"));
  EXPECT_FALSE(expression_has_suppression_comment("f(a +  # fmt: skip"));  // does not parse
}

TEST(PythonBridgeComments, AnchorsAroundComments) {
  pyast::ParseOutcome p = pyast::parse_fragment("f(x)  # note");
  ASSERT_TRUE(p.ok);
  auto comments = collect_expression_comments(p.parsed.source, p.parsed.tokens);
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].text, "note");
  EXPECT_EQ(comments[0].token_before, "Rpar:)");
  EXPECT_TRUE(comments[0].trailing);
  EXPECT_FALSE(comments[0].token_after.has_value());

  // A comment on a line of its own is not trailing, though it still has a token before it, here
  // the bracket on the line above.
  pyast::ParseOutcome q = pyast::parse_fragment("f(\n  # lead\n  x\n)");
  ASSERT_TRUE(q.ok);
  comments = collect_expression_comments(q.parsed.source, q.parsed.tokens);
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].token_before, "Lpar:(");
  EXPECT_EQ(comments[0].token_after, "Name:x");
  EXPECT_FALSE(comments[0].trailing);
}

TEST(PythonBridgeFormat, RefusalsCarryTheirMessages) {
  PythonFormatResult r = format_python_expression("a\n+ b", 94, "\n");
  EXPECT_FALSE(r.ok);
  // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
  // reason after it open.
  EXPECT_EQ(r.refusal.rfind("Velto accepted a Python expression that the formatter provider rejected: ", 0), 0u)
      << r.refusal;
  EXPECT_NE(r.refusal.find(" at byte range "), std::string::npos);
  r = format_python_expression("a +", 94, "\n");
  EXPECT_FALSE(r.ok);
}

TEST(PythonBridgeFormat, SuppressedExpressionStaysAsWritten) {
  PythonFormatResult r = format_python_expression("f( a,b )  # fmt: skip", 94, "\n");
  ASSERT_TRUE(r.ok) << r.refusal;
  EXPECT_EQ(r.text, "f( a,b )  # fmt: skip");
}

TEST(PythonBridgeFormat, TagWhiteSpaceIsNotPartOfTheExpression) {
  // The value of a tag laid out over lines, and of a value with a leading blank.
  for (const char* text : {"\n    x\n  ", " x", "\r\n  a + b\r\n  "}) {
    PythonFormatResult r = format_python_expression(text, 94, "\n");
    EXPECT_TRUE(r.ok) << r.refusal;
  }
}

TEST(PythonBridgeIdentity, NameVersionRevision) {
  std::string_view id = python_expression_provider_identity();
  std::size_t at = id.find('@');
  std::size_t plus = id.find('+');
  EXPECT_TRUE(at != std::string_view::npos && plus != std::string_view::npos && at < plus) << id;
}

}  // namespace
}  // namespace velto::template_formatter

namespace velto::template_formatter {
namespace {

struct FormatCase {
  const char* input;
  // Columns the one-line form may fill: the 17-character generator below stays whole at 17 and is
  // split at 16. A budget of 0 splits even a short call such as lookup(encoding).
  unsigned budget;
  // The one row that passes CRLF still expects LF in the result.
  const char* newline;
  const char* expected;
};

// Layouts checked against the reference formatter at its pinned version.
TEST(PythonBridgeFormat, LayoutsByteForByte) {
  // A trailing comma in the input, as in f(a, b,), splits a call that would fit in 94, while the
  // comma of (a,) does not, since a one-element tuple cannot be written without it. Splitting
  // several arguments adds a trailing comma, but the sole argument encoding gets none. A string
  // that spans lines also splits its call, and self.iterkeys() has nothing to split even at 0.
  const FormatCase cases[] = {
      {"total+1", 94, "\n", "total + 1"},
      {"a, b", 94, "\n", "a, b"},
      {"()", 94, "\n", "()"},
      {"(a + b)", 94, "\n", "a + b"},
      {"aaaa + bbbb + cccc", 10, "\n", "(\n  aaaa\n  + bbbb\n  + cccc\n)"},
      {"f(aaaa, bbbb, cccc)", 10, "\n", "f(\n  aaaa,\n  bbbb,\n  cccc,\n)"},
      {"f(aaaa, bbbb, cccc)", 0, "\r\n", "f(\n  aaaa,\n  bbbb,\n  cccc,\n)"},
      {"lookup(encoding)", 0, "\n", "lookup(\n  encoding\n)"},
      {"f(a, b,)", 94, "\n", "f(\n  a,\n  b,\n)"},
      {"(a,)", 94, "\n", "(a,)"},
      {"0XFF + .5 + 1E5 + 10J + 5.", 94, "\n", "0xFF + 0.5 + 1e5 + 10j + 5.0"},
      {"U'x' + BR'w' + F'a{b}'", 94, "\n", "'x' + Rb'w' + f'a{b}'"},
      {"a[lower+offset : upper+offset] + b[1:2] + c[x+1:]", 94, "\n",
       "a[lower + offset : upper + offset] + b[1:2] + c[x + 1 :]"},
      {"a if b else c", 0, "\n", "(\n  a\n  if b\n  else c\n)"},
      {"-a ** -b + (not c) + ~d", 94, "\n", "-(a**-b) + (not c) + ~d"},
      {"x ** 1", 0, "\n", "(\n  x\n  ** 1\n)"},
      {"[x for x in yyyyyyy if x]", 18, "\n", "[\n  x\n  for x in yyyyyyy\n  if x\n]"},
      {"max(len(k) for k in after)", 0, "\n", "max(\n  len(\n    k\n  )\n  for k in after\n)"},
      {"lambda a, *b, c=1, **d: a", 94, "\n", "lambda a, *b, c=1, **d: a"},
      {"f(a, b)  # c", 94, "\n", "f(a, b)  # c"},
      {"{aaaa: 1, **bbbb, cccc: 2}", 14, "\n", "{\n  aaaa: 1,\n  **bbbb,\n  cccc: 2,\n}"},
      {"f(a, '''x\ny''')", 94, "\n", "f(\n  a,\n  '''x\ny''',\n)"},
      {"self.iterkeys()", 0, "\n", "self.iterkeys()"},
      // Comments stay by their tokens.
      {"f(a,  # c\n b)", 94, "\n", "f(\n  a,  # c\n  b,\n)"},
      {"[\n  # lead\n  a,\n  b,\n]", 94, "\n", "[\n  # lead\n  a,\n  b,\n]"},
      {"(a  # c\n + b)", 94, "\n", "(\n  a  # c\n  + b\n)"},
      {"foo(aaaa, bbbb)  # trailing", 10, "\n", "foo(\n  aaaa,\n  bbbb,\n)  # trailing"},
      {"(\n  # head\n  (a,  b),\n  (c, d),\n)", 40, "\n", "(\n  # head\n  (a, b),\n  (c, d),\n)"},
      {"[\n  1,\n  # tail\n]", 94, "\n", "[\n  1,\n  # tail\n]"},
      {"f(a)[\n  b\n  # tail\n]", 94, "\n", "f(a)[\n  b\n  # tail\n]"},
      {"(\n# c\na + b)", 94, "\n", "(\n  # c\n  a + b\n)"},
      {"(a  # c\n)", 94, "\n", "(\n  a  # c\n)"},
      // A generator needs no parentheses around its own.
      {"(f(a) for a in b)", 17, "\n", "(f(a) for a in b)"},
      {"(f(a) for a in b)", 16, "\n", "(\n  f(a)\n  for a in b\n)"},
      {"(f(a) for a in b)", 6, "\n", "(\n  f(a)\n  for a in b\n)"},
  };
  for (const FormatCase& c : cases) {
    PythonFormatResult r = format_python_expression(c.input, c.budget, c.newline);
    // A refusal ends the whole test here, so later rows go unchecked, whereas a wrong text below
    // is reported and the loop goes on.
    ASSERT_TRUE(r.ok) << c.input << ": " << r.refusal;
    EXPECT_EQ(r.text, c.expected) << c.input << " at budget " << c.budget;
  }
}

TEST(PythonBridgeFormat, CommentThatLosesItsNeighbourIsRefused) {
  // The trailing comma the layout adds would sit between "b" and the comment.
  PythonFormatResult r = format_python_expression("f(\n  a,\n  b  # last\n)", 94, "\n");
  // With the comma added, the token before the comment would change from b to the comma. The
  // earlier row with a comment after "a," passes because its comma is already there.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.refusal, "Python expression provider changed Python comments");
}

// Kind, range and tuple form of every node, keyword and lambda parameter.
std::string shape(pyast::Expr* root) {
  std::string out;
  // An explicit stack replaces recursion. The last child is visited first, which does no harm
  // because both trees being compared are walked the same way.
  std::vector<pyast::Expr*> work{root};
  auto range = [&](std::uint32_t a, std::uint32_t b) { out += std::to_string(a) + "-" + std::to_string(b) + " "; };
  while (!work.empty()) {
    pyast::Expr* e = work.back();
    work.pop_back();
    out += std::to_string(static_cast<int>(e->kind)) + "@";
    range(e->start, e->end);
    if (e->kind == pyast::ExprKind::Tuple) out += pyast::as<pyast::Sequence>(e)->parenthesized ? "p " : "u ";
    // for_each_child hands over expressions only, so the ranges of keywords have to be added here,
    // and those of lambda parameters below.
    if (e->kind == pyast::ExprKind::Call) {
      for (pyast::Keyword* k : pyast::as<pyast::Call>(e)->keywords) range(k->start, k->end);
    }
    if (e->kind == pyast::ExprKind::Lambda) {
      for (pyast::Arg* a : pyast::as<pyast::Lambda>(e)->args->args) range(a->start, a->end);
    }
    pyast::for_each_child(e, [&](pyast::Expr*& c) { work.push_back(c); });
  }
  return out;
}

TEST(PythonBridgeWrapper, MadeFromTheFragmentParseAsTheModuleParseGivesIt) {
  // Each text must be non-empty, because front() and back() are called on it below. The entries
  // vary what stands at the edges and what spans lines inside.
  const char* texts[] = {
      "a",
      " a ",
      "\n  a + b\n  ",
      "\r\n a\r\n \r\n",
      "\ta  \n \n",
      "a, b",
      "a,",
      "(a, b)",
      "a  # c",
      "# c\na",
      "a\n# c\n",
      "(a +  # c\n b)",
      "f(x, y=1, **k)",
      "lambda x, *y, z=1, **k: x",
      "f'{a\n+ b}'",
      "'''a\n  b'''",
      "[\n  1,\n]",
      "\f a",
  };
  for (const char* text : texts) {
    for (std::string nl : {"\n", "\r\n", "\r"}) {
      // The doubled parentheses make "a, b" a single tuple argument rather than two arguments. The
      // text begins at 3 plus the newline's length, so with CRLF a fragment offset of 0 becomes 5.
      std::string wrapper = "x((" + nl + text + nl + "))" + nl;
      pyast::ParseOutcome fragment = pyast::parse_fragment(text);
      ASSERT_TRUE(fragment.ok) << text;
      pyast::ParseOutcome real = pyast::parse_module(wrapper);
      ASSERT_TRUE(real.ok) << text;
      std::optional<pyast::ParsedSource> made{std::in_place};
      const bool ok = wrapper_from_fragment(fragment.parsed, text, wrapper, nl.size(), *made);
      // Where a CR and an LF meet at the text's ends, the wrapper is parsed.
      const std::string_view t = text;
      if ((nl == "\r" && t.front() == '\n') || (t.back() == '\r' && nl.front() == '\n')) {
        EXPECT_FALSE(ok) << text;
        continue;
      }
      ASSERT_TRUE(ok) << text;
      ASSERT_EQ(made->tokens.size(), real.parsed.tokens.size()) << text;
      for (std::size_t i = 0; i < made->tokens.size(); ++i) {
        const pyast::Token& a = made->tokens[i];
        const pyast::Token& b = real.parsed.tokens[i];
        EXPECT_TRUE(a.kind == b.kind && a.op == b.op && a.start == b.start && a.end == b.end) << text << " token " << i;
      }
      ASSERT_EQ(made->statements.size(), 1u);
      EXPECT_EQ(shape(made->statements[0]), shape(real.parsed.statements[0])) << text;
    }
  }
}

TEST(PythonBridgeFormat, HostileInputIsRefusedNotCrashed) {
  std::string deep(5000, '(');
  deep += 'x';
  deep.append(5000, ')');
  // Depth is what gets refused, not size: 5000 nested brackets fail, while the flat call below,
  // about 300 KB long, must format.
  EXPECT_FALSE(format_python_expression(deep, 94, "\n").ok);
  std::string wide = "f(";
  for (int i = 0; i < 100000; ++i) wide += "a, ";
  wide += ")";
  PythonFormatResult r = format_python_expression(wide, 94, "\n");
  EXPECT_TRUE(r.ok) << r.refusal;
  EXPECT_FALSE(format_python_expression("'\xed\xa0\x80'", 94, "\n").ok);  // a lone surrogate in UTF-8 form
}

}  // namespace
}  // namespace velto::template_formatter
