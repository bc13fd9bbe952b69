// Rendered grammar errors, line and column counting and diagnostics.
#include <gtest/gtest.h>

#include <string>

#include "template_parser/parser/parse_error.h"

namespace velto::template_parser {
namespace {

// Checks how a byte offset becomes a line and column, how a grammar error is drawn as a text
// block, and what a diagnostic takes from each kind of error. The tests use literal sources, and
// every expected block is compared character for character, so spacing and gutter width count too.
// Offsets are zero-based bytes, while lines and columns start at 1 and columns count characters.
struct LineColCase {
  const char* source;
  std::uint64_t offset;
  std::uint64_t line;
  std::uint64_t column;
};

TEST(ParseErrorPositions, LinesBreakOnlyAtLineFeed) {
  const LineColCase cases[] = {
      {"abc", 0, 1, 1},       {"a\r\nb", 3, 2, 1},  // after CRLF
      {"a\r\nb", 1, 1, 2},                          // at the CR
      {"a\r\nb", 2, 1, 3},                          // between CR and LF: one past the CR
      {"a\rb", 2, 1, 3},                            // a lone CR is an ordinary character
      {"\tx", 1, 1, 2},                             // a tab is one column
      {"\xC3\xA9x", 2, 1, 2},                       // a two-byte character is one column
      {"a\nb\nc", 4, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(line_col_of(c.source, c.offset), (LineCol{c.line, c.column}));
  }
}

// The error is built while the table is filled, so a case fixes only the finished text and the
// loop has no parsing to do.
struct RenderCase {
  const char* name;
  TemplateParseError error;
  const char* rendered;
};

TEST(ParseErrorRendering, BlocksAreExact) {
  std::string nine_lines;
  for (int i = 0; i < 8; ++i) nine_lines += "x\n";
  const std::string two_line_source = nine_lines + "hello world\nfoo bar";
  // Skips "hello " to reach offset 22. The end below adds the 12 bytes of the whole line and the 3
  // of "foo", giving 31. The end's column is then smaller than the start's, and the marker runs
  // from column 3 to column 7.
  const std::size_t world = nine_lines.size() + 6;
  const std::size_t foo_end = nine_lines.size() + 12 + 3;
  const RenderCase cases[] = {
      {"position in one line", grammar_error_at("abcdefgh", 4, "m"),
       " --> 1:5\n  |\n1 | abcdefgh\n  |     ^---\n  |\n  = m"},
      {"tabs kept under the marker", grammar_error_at("\tab", 2, "m"),
       " --> 1:3\n  |\n1 | \tab\n  | \t ^---\n  |\n  = m"},
      {"position at a line feed shows it", grammar_error_at("ab\ncd", 2, "m"),
       " --> 1:3\n  |\n1 | ab\xE2\x90\x8A\n  |   ^---\n  |\n  = m"},
      {"line breaks removed elsewhere", grammar_error_at("ab\r\ncd", 1, "m"),
       " --> 1:2\n  |\n1 | ab\n  |  ^---\n  |\n  = m"},
      {"one-character span", grammar_error_span("abcdef", 2, 3, "m"), " --> 1:3\n  |\n1 | abcdef\n  |   ^\n  |\n  = m"},
      {"three-character span", grammar_error_span("abcdef", 1, 4, "m"),
       " --> 1:2\n  |\n1 | abcdef\n  |  ^-^\n  |\n  = m"},
      {"span ending after a line feed", grammar_error_span("ab\ncd", 0, 3, "m"),
       " --> 1:1\n  |\n1 | ab\xE2\x90\x8A\n1 | cd\n  | ^-^\n  |\n  = m"},
      {"span over two lines, end column before start column", grammar_error_span(two_line_source, world, foo_end, "m"),
       "  --> 9:7\n   |\n 9 | hello world\n10 | foo bar\n   |   ^---^\n   |\n   = m"},
      {"span over three lines elides the middle", grammar_error_span("ab\ncd\nef", 1, 8, "m"),
       " --> 1:2\n  |\n1 | ab\n  | ...\n3 | ef\n  |  ^\n  |\n  = m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.located.rendered, c.rendered);
  }
}

TEST(ParseDiagnostics, FieldsFollowTheErrorKind) {
  ParseDiagnostic value = to_parse_diagnostic(value_error("bad thing"));
  EXPECT_EQ(value.code, "velto.parse.value");
  EXPECT_EQ(value.message, "Parse error: bad thing");
  // An error without a place in the source must leave all six position fields unset, so that
  // callers can tell it from an error at offset 0.
  EXPECT_FALSE(value.start_index || value.end_index || value.start_line || value.start_column || value.end_line ||
               value.end_column);

  TemplateParseError at = grammar_error_at("ab\ncd", 4, "m");
  ParseDiagnostic d = to_parse_diagnostic(at);
  EXPECT_EQ(d.code, "velto.parse.syntax");
  EXPECT_EQ(d.start_index, 4u);
  // A single position becomes an empty range, with the end equal to the start in offset, line and
  // column.
  EXPECT_EQ(d.end_index, 4u);
  EXPECT_EQ(d.start_line, 2u);
  EXPECT_EQ(d.start_column, 2u);
  EXPECT_EQ(d.end_line, 2u);
  EXPECT_EQ(d.end_column, 2u);
  std::string text;
  fmt_parse_error(at, text);
  // The formatter and the diagnostic must give the same text: the prefix followed by the whole
  // rendered block, not just the short message.
  EXPECT_EQ(text, d.message);
  EXPECT_EQ(text, "Parse error: " + at.located.rendered);

  // A span ending right after a line feed reports its end one column past it.
  ParseDiagnostic span = to_parse_diagnostic(grammar_error_span("ab\ncd", 1, 3, "m"));
  EXPECT_EQ(span.start_index, 1u);
  EXPECT_EQ(span.end_index, 3u);
  EXPECT_EQ(span.end_line, 1u);
  EXPECT_EQ(span.end_column, 4u);
}

}  // namespace
}  // namespace velto::template_parser
