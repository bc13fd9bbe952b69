#include <gtest/gtest.h>

#include <string>

#include "pyast/line_index.h"

namespace velto::pyast {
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

}  // namespace velto::pyast
