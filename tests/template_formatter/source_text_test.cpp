// Columns, suffix widths, the document newline and fragment unwrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "template_formatter/source_text.h"

namespace velto::template_formatter {
namespace {

TEST(SourceText, ColumnsCountCharactersSinceTheLastLineBreak) {
  const std::string text = "ab\r\nx\xC3\xA9y\rzz\n" + std::string(200, 'q') + "\xE2\x82\xAC!";
  TextIndex index(text);
  struct Case {
    // suffix counts the characters from the offset to the next line break or the end of the text.
    // Offset 12 starts the last line, where 200 q's, a three-byte euro sign and an exclamation
    // mark make 202. Offset 216 is the end of the text and still has a column.
    std::size_t offset, column, suffix;
  } cases[] = {
      {0, 0, 2}, {2, 2, 0},    {3, 0, 0},     {4, 0, 3},  // CR and LF each end a line
      {7, 2, 1},                                          // after a two-byte character: one column
      {9, 0, 2}, {12, 0, 202}, {212, 200, 2}, {215, 201, 1}, {216, 202, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(source_column(index, c.offset).value(), c.column);
    EXPECT_EQ(expression_suffix_width(index, c.offset).value(), c.suffix);
  }
}

TEST(SourceText, LineBreaksAreFoundAnywhere) {
  using namespace std::string_literals;
  const struct Case {
    // A std::string made with the s suffix keeps what follows the NUL; a const char* would end
    // there and lose the line break.
    std::string text;
    bool has_break;
  } cases[] = {
      {"", false},
      {"plain words", false},
      {"\n", true},
      {"\r", true},
      {"ends with\r\n", true},
      {"\rstarts", true},
      {"a NUL\0before\nit"s, true},
      {std::string(300, 'x') + "\r" + std::string(300, 'y'), true},
      {std::string(300, 'x') + "\t\f\v", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(contains_line_break(c.text), c.has_break);
  }
}

// Random texts of one- to four-byte characters and every kind of line break,
// with lines short and long and breaks on either side of every word and block
// edge: each column, suffix width and line is the one counted by hand.
TEST(SourceText, IndexAnswersAsCountedByHand) {
  // The order matters: the first six pieces are characters and the last three are line breaks, and
  // the draw below picks by those positions.
  const char* pieces[] = {"a", "b", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n", "\r", "\r\n"};
  std::mt19937 random(7);
  const auto is_break = [](char c) { return c == '\r' || c == '\n'; };
  const auto chars = [](std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 400);
    // This is a share of 16: round 1 gives 2, a break about every eighth piece. Every fourth round
    // gives 0 and so a text of one line.
    const unsigned breaks = round % 4 == 0 ? 0 : 1 + round % 5;  // how often a break is drawn
    for (int i = 0; i < length; ++i) {
      const unsigned pick = random() % 16;
      text += pick < breaks ? pieces[6 + random() % 3] : pieces[random() % 6];
    }
    const TextIndex index(text);
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
      // Bytes of the form 10xxxxxx continue a character, and an offset there has no column to
      // compare.
      if (offset < text.size() && (text[offset] & 0xC0) == 0x80) continue;
      std::size_t line_start = offset, line_end = offset;
      while (line_start > 0 && !is_break(text[line_start - 1])) --line_start;
      while (line_end < text.size() && !is_break(text[line_end])) ++line_end;
      std::size_t line = 0;
      for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
      SCOPED_TRACE("round " + std::to_string(round) + " at " + std::to_string(offset));
      ASSERT_EQ(index.column_of(offset), chars(std::string_view(text).substr(line_start, offset - line_start)));
      ASSERT_EQ(index.suffix_width(offset), chars(std::string_view(text).substr(offset, line_end - offset)));
      ASSERT_EQ(index.line_of(offset), line);
    }
  }
}

TEST(SourceText, OffsetsOffCharacterBoundariesFail) {
  const std::string text = "a\xC3\xA9";
  TextIndex index(text);
  // Offset 2 falls inside the two-byte é, and offset 9 below lies past the end of this three-byte
  // text; both come back as errors, each with the message of the function asked.
  auto column = source_column(index, 2);
  ASSERT_FALSE(column.ok());
  EXPECT_EQ(column.error().message, "layout position is not valid UTF-8 source");
  EXPECT_EQ(column.error().range, (ByteRange{2, 2}));
  auto suffix = expression_suffix_width(index, 9);
  ASSERT_FALSE(suffix.ok());
  EXPECT_EQ(suffix.error().message, "expression suffix is not valid UTF-8 source");
  EXPECT_EQ(suffix.error().kind, FormatterErrorKind::SourceInvariant);
}

TEST(SourceText, FirstLineTerminatorDecidesTheNewline) {
  EXPECT_EQ(detect_newline("a\r\nb\nc"), "\r\n");
  // The lone CR comes first and wins over the later CRLF. A text with no break at all falls back
  // to LF.
  EXPECT_EQ(detect_newline("a\rb\r\n"), "\r");
  EXPECT_EQ(detect_newline("a\r"), "\r");
  EXPECT_EQ(detect_newline("a\nb\r\n"), "\n");
  EXPECT_EQ(detect_newline("one line"), "\n");
}

TEST(SourceText, FragmentsUnwrapBetweenTheirMarkers) {
  struct Case {
    const char* value;
    const char* text;
    // offset is where text begins within value, in bytes: two blanks and the two-byte opening
    // marker give 4, and so does one no-break space, itself two bytes. Without both markers the
    // value comes back whole at offset 0.
    std::size_t offset;
    bool wrapped;
  } cases[] = {
      {"  <><p>x</p></>  ", "<p>x</p>", 4, true},
      {"<></>", "", 2, true},
      {"<><p>", "<><p>", 0, false},
      {"item.name", "item.name", 0, false},
      // White space as the parser trims it: a no-break space counts.
      {"\xC2\xA0<>x</>", "x", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto u = unwrap_fragment(c.value);
    EXPECT_EQ(u.text, c.text);
    EXPECT_EQ(u.offset, c.offset);
    EXPECT_EQ(u.wrapped, c.wrapped);
  }
}

}  // namespace
}  // namespace velto::template_formatter
