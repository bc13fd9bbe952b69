#include "template_formatter/python/python_expression.h"

#include <gtest/gtest.h>

#include "pyast/fragment.h"

namespace velto::template_formatter {
namespace {

TEST(PythonBridgeText, NormalizeNewlines) {
  std::string buffer;
  std::string_view plain = "a\nb";
  EXPECT_EQ(normalize_newlines(plain, buffer).data(), plain.data());  // no copy
  EXPECT_EQ(normalize_newlines("a\r\nb\rc\r\r\n", buffer), "a\nb\nc\n\n");
}

TEST(PythonBridgeText, DedentBlockKeepsStringLines) {
  EXPECT_EQ(dedent_block("\n\n    a\n      b\n\n    c\n"), "a\n  b\n\nc");
  EXPECT_EQ(dedent_block("\r\n  a\r\n  b\r\n"), "a\nb");
  // The continuation line of a triple-quoted string is part of its value.
  EXPECT_EQ(dedent_block("    f('''x\ny''')\n    z"), "f('''x\ny''')\nz");
  EXPECT_EQ(dedent_block("  f(f'''{a}\n  {b}''')"), "f(f'''{a}\n  {b}''')");
}

TEST(PythonBridgePlacement, OneLineAndBlockForms) {
  EXPECT_EQ(place_expression_tag("total + 1", 4, "\n", false), "{{ total + 1 }}");
  EXPECT_EQ(place_expression_tag("x", 2, "\n", true), "{{\n    x\n  }}");
  EXPECT_EQ(place_expression_tag("f(\n  a,\n)", 0, "\r\n", false), "{{\r\n  f(\r\n    a,\r\n  )\r\n}}");
  // Lines that begin inside a string are not moved.
  EXPECT_EQ(place_expression_tag("f('''a\nb''')", 2, "\n", true), "{{\n    f('''a\nb''')\n  }}");
}

TEST(PythonBridgeSuppression, Classification) {
  struct Case {
    const char* comment;
    SuppressionComment kind;
  };
  const Case cases[] = {
      {"# fmt: off", SuppressionComment::Off},   {"#fmt:off", SuppressionComment::Off},
      {"# fmt:\toff", SuppressionComment::Off},  {"# yapf: disable", SuppressionComment::Off},
      {"# fmt: on", SuppressionComment::On},     {"# yapf: enable", SuppressionComment::On},
      {"# fmt: skip", SuppressionComment::Skip}, {"# noqa: E501 # fmt: skip", SuppressionComment::Skip},
      {"# fmt: offf", SuppressionComment::None}, {"# note fmt: skip", SuppressionComment::None},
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
