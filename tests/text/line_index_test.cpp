#include <gtest/gtest.h>

#include <string>

#include "text/line_index.h"

namespace velto {
namespace {

TEST(LineIndex, BreaksAtEveryLineEndAndCountsCharacters) {
  // Lines: "a", "b", "c", "éd"; "\r\n" counts once, a lone "\r" breaks too.
  LineIndex idx("a\r\nb\rc\néd");
  struct Case {
    std::size_t offset;
    std::uint32_t line, column;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {3, 2, 1}, {5, 3, 1}, {7, 4, 1}, {9, 4, 2}, {10, 4, 3}, {99, 4, 3}};
  for (const Case& c : cases) {
    LineCol lc = idx.at(c.offset);
    EXPECT_EQ(lc.line, c.line) << c.offset;
    EXPECT_EQ(lc.column, c.column) << c.offset;
  }
  EXPECT_EQ(idx.line_count(), 4u);
}

}  // namespace
TEST(LineIndex, AgreesWithAPlainCountOverMixedText) {
  // Line ends of every kind and characters of every length, at every
  // alignment against the word-wise counts, and the empty text; every
  // fourth text mostly ASCII, so that whole blocks of it come between the
  // wider characters.
  const char* pieces[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\n", "\r\n", "\r", " ", "\t"};
  std::uint32_t seed = 7;
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int length = round * 13;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      std::size_t pick = (seed >> 16) % 9;
      if (round % 2 == 0 && pick >= 5 && pick <= 6) pick = 4;  // some texts without a carriage return
      if (round % 4 == 3 && (seed >> 8) % 40 != 0) pick = 0;
      text += pieces[pick];
    }
    LineIndex idx(text);
    std::uint32_t line = 1, column = 1, lines = 1;
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
      const bool starts = offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
      const bool inside_crlf = offset > 0 && text[offset - 1] == '\r' && offset < text.size() && text[offset] == '\n';
      if (starts && !inside_crlf) {
        LineCol at = idx.at(offset);
        ASSERT_EQ(at.line, line) << round << " at " << offset;
        ASSERT_EQ(at.column, column) << round << " at " << offset;
      }
      if (offset == text.size()) break;
      const char c = text[offset];
      if (c == '\n' || (c == '\r' && (offset + 1 == text.size() || text[offset + 1] != '\n'))) {
        ++line;
        ++lines;
        column = 1;
      } else if (c != '\r' && starts) {
        ++column;
      }
    }
    EXPECT_EQ(idx.line_count(), lines) << round;
  }
}

TEST(LineIndex, LongLinesCountCharactersAcrossBlocks) {
  // Mixed one- to four-byte characters on one long line, then a second line:
  // every offset's column equals a plain count from the line start.
  std::string text;
  for (int i = 0; i < 300; ++i) text += (i % 3 == 0) ? "a" : (i % 3 == 1) ? "\xc3\xa9" : "\xf0\x9f\x98\x80";
  text += "\n";
  for (int i = 0; i < 200; ++i) text += "\xe2\x82\xac";
  LineIndex idx(text);
  std::size_t line = 1, column = 1;
  for (std::size_t offset = 0; offset <= text.size(); ++offset) {
    if (offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80) {
      LineCol at = idx.at(offset);
      ASSERT_EQ(at.line, line) << offset;
      ASSERT_EQ(at.column, column) << offset;
    }
    if (offset < text.size() && text[offset] == '\n') {
      ++line;
      column = 1;
    } else if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80) {
      ++column;
    }
  }
}

}  // namespace velto
