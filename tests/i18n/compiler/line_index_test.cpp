// The compiler's line index: its lookup from the block of an offset agrees
// with the single-offset rule for texts of many short lines, where one block
// holds many line starts and line starts fall on block boundaries.
#include <gtest/gtest.h>

#include <string>

#include "i18n/compiler/line_index.h"

namespace velto::i18n {
namespace {

TEST(LineIndex, ManyLinesPerBlock) {
  const std::string texts[] = {
      std::string(1000, '\n'),
      [] {
        std::string text;  // lines of 1 to 7 bytes, with a two-byte character here and there
        for (int i = 0; text.size() < 2000; ++i) text += std::string(i % 7, i % 5 == 0 ? 'a' : 'b') + "\xc3\xa9\n";
        return text;
      }(),
      std::string(255, 'x') + "\n" + std::string(255, 'y') + "\n" + std::string(256, 'z') + "\n",
  };
  for (const std::string& text : texts) {
    const LineIndex index(text);
    // Every offset, from the far end first, so no answer comes from the
    // line asked for just before.
    for (std::uint64_t offset = text.size() + 1; offset-- > 0;) {
      if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
      ASSERT_EQ(index.at(offset), line_column_at(text, offset)) << offset;
    }
  }
}

}  // namespace
}  // namespace velto::i18n
