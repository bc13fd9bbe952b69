/*
 * Checks that text spans keep byte ranges in source coordinates while sharing one buffer, and that
 * bidirectional control characters are recognised in UTF-8 text. Spans come from a whole source or
 * are built detached with explicit offsets, then are narrowed or trimmed, and text and offsets are
 * checked together. The character tests pair hand-picked strings with a sweep over code points.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fluent/bidi.h"
#include "fluent/source_span.h"

namespace velto::fluent {
namespace {

TEST(SourceSpanText, SharedSourceCoversTheWholeText) {
  const SourceSpanText empty = new_shared_source("");
  EXPECT_EQ(empty.start(), 0u);
  EXPECT_EQ(empty.end(), 0u);
  EXPECT_EQ(empty.text(), "");

  const SourceSpanText all = new_shared_source("héllo");
  EXPECT_EQ(all.start(), 0u);
  EXPECT_EQ(all.end(), 6u);
  EXPECT_EQ(all.source_offset(), 0u);
  // Offsets count bytes: é fills bytes 1 and 2, so [1, 3) holds that single letter.
  const SourceSpanText sub = all.subspan(1, 3);
  EXPECT_EQ(sub.text(), "é");
  EXPECT_EQ(sub.start(), 1u);
  EXPECT_EQ(sub.end(), 3u);
  // Spans of spans stay in source coordinates and share the buffer.
  const SourceSpanText subsub = all.subspan(3, 6).subspan(1, 3);
  // Arguments to subspan are relative to the span it is called on: [1, 3) within source bytes [3,
  // 6) gives [4, 6).
  EXPECT_EQ(subsub.text(), "lo");
  EXPECT_EQ(subsub.start(), 4u);
  EXPECT_EQ(subsub.buffer().data(), all.buffer().data());
}

TEST(SourceSpanText, TrimTrailingBlankStopsAtOtherWhitespace) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"a \r\n", "a"}, {"a\t", "a\t"}, {"a\t \n", "a\t"}, {"   ", ""}, {"", ""}, {"a\r", "a"},
  };
  for (const Case& c : cases) {
    // The "xx" prefix makes the span start at 2, so a trim that moved the start or measured from
    // the buffer's beginning would show. An all-blank text ends as the empty range [2, 2).
    SourceSpanText span = new_shared_source(std::string("xx") + c.text).subspan(2, 2 + std::strlen(c.text));
    span.trim_trailing_blank();
    EXPECT_EQ(span.text(), c.trimmed) << c.text;
    EXPECT_EQ(span.start(), 2u);
    EXPECT_EQ(span.end() - span.start(), span.text().size());
  }
}

TEST(SourceSpanText, EqualityComparesTextOnly) {
  const SourceSpanText a = new_shared_source("a");
  const SourceSpanText b = SourceSpanText::detached("a", 10, 11);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.source_offset(), 10u);
  EXPECT_EQ(b.text(), "a");
  EXPECT_FALSE(a == SourceSpanText::detached("b", 0, 1));
}

TEST(SourceSpanText, DetachedLeavesKeepOffsetsPastFourGiB) {
  // Leaves store 32-bit offsets into their buffer; the source offset of a
  // detached leaf is kept whole beside it.
  const std::uint64_t far = 5'000'000'000ull;
  const SourceSpanText leaf = SourceSpanText::detached("héllo", far, far + 6);
  EXPECT_EQ(leaf.start(), far);
  EXPECT_EQ(leaf.end(), far + 6);
  const SourceSpanText tail = leaf.subspan(3, 6);
  EXPECT_EQ(tail.text(), "llo");
  // start() moves with the narrowing, while source_offset() stays at the position where the
  // detached buffer begins.
  EXPECT_EQ(tail.start(), far + 3);
  EXPECT_EQ(tail.source_offset(), far);
}

TEST(SourceSpanText, CopiesShareTheBufferBeyondTheOriginal) {
  SourceSpanText kept;
  {
    const SourceSpanText whole = new_shared_source("key = value");
    kept = whole.subspan(6, 11);
  }
  EXPECT_EQ(kept.text(), "value");
}

TEST(BidiControl, ExactlyTheTwelveCodePoints) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"", false},
      {"plain ASCII", false},
      {"x\u200Fy", true},
      {"\u2069", true},
      {"ab\u061C", true},
      {"\u200E", true},
      {"\u202A\u202E", true},
      {"\u2066", true},
      {"\u202F", false},  // narrow no-break space
      {"\u200D", false},  // zero-width joiner
      {"\u200B\u200C\u2028\u2029\u206A\u206F\uFEFF", false},
      {"\u0610\u061B\u061D", false},  // neighbours of U+061C
      {"\u2065\u206A", false},
  };
  for (const Case& c : cases) EXPECT_EQ(contains_bidi_control(c.text), c.expected) << c.text;

  for (char32_t cp = 0; cp < 0x3000; ++cp) {
    const bool listed = cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                        (cp >= 0x2066 && cp <= 0x2069);
    // Sweeping every value below 0x3000 catches a range that is off by one at either end.
    EXPECT_EQ(is_bidi_control(cp), listed) << std::hex << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(find_bidi_control("ab\u2067"), 2u);
  // The result is a byte offset, not a character count: é takes two bytes, so the mark after it is
  // at 2.
  EXPECT_EQ(find_bidi_control("é\u061C"), 2u);
}

}  // namespace
}  // namespace velto::fluent
