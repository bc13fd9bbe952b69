#include <gtest/gtest.h>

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
}  // namespace velto::pyast
