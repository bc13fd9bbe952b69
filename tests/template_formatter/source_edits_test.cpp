// Protected ranges and the edits of one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "template_formatter/protected_ranges.h"
#include "template_formatter/source_edits.h"

namespace velto::template_formatter {
namespace {

TEST(ProtectedRanges, SortAndMergeFoldTouchingRanges) {
  const std::vector<ProtectedRange> merged =
      sort_and_merge({{10, 12, true}, {0, 4, false}, {4, 6, true}, {3, 5, false}, {10, 12, false}, {20, 20, false}});
  const std::vector<ProtectedRange> expected = {{0, 6, true}, {10, 12, false}, {20, 20, false}};
  EXPECT_EQ(merged, expected);
}

TEST(ProtectedRanges, CoverAnswersOverlapContainmentAndPosition) {
  ProtectedCover cover;
  cover.add({10, 20, false});
  cover.add({12, 14, true});  // held by the first
  cover.add({30, 40, true});
  cover.add({25, 26, false});
  EXPECT_TRUE(cover.overlaps(19, 25));
  EXPECT_FALSE(cover.overlaps(20, 25));
  EXPECT_FALSE(cover.overlaps(26, 30));
  EXPECT_TRUE(cover.overlaps(35, 35));  // empty span strictly inside
  EXPECT_FALSE(cover.overlaps(30, 30));
  EXPECT_TRUE(cover.contains(10, 20));
  EXPECT_FALSE(cover.contains(19, 26));
  EXPECT_TRUE(cover.holds_position(10));
  EXPECT_TRUE(cover.holds_position(20));   // the end of a disabled region
  EXPECT_FALSE(cover.holds_position(40));  // the end of a 'fmt: skip' target
  EXPECT_FALSE(cover.holds_position(29));
  // Ranges added later widen what an earlier one held.
  cover.add({5, 50, false});
  EXPECT_TRUE(cover.contains(19, 45));
}

// Whatever order the ranges come in (in order of their starts, as the walk
// mostly adds them, or not), and however many, the answers are those of the
// ranges themselves.
TEST(ProtectedRanges, CoverAnswersAsItsRangesInAnyOrder) {
  std::mt19937 random(19);
  for (int round = 0; round < 60; ++round) {
    const bool many = round % 2 == 1;
    const std::uint64_t span = many ? 2000 : 60;
    std::vector<ProtectedRange> ranges;
    for (int i = 0; i < (many ? 300 : 12); ++i) {
      const std::uint64_t start = random() % span, length = random() % (many ? 40 : 12);
      ranges.push_back({start, start + length, random() % 2 == 0});
    }
    // By start, shuffled, by start with the last few shuffled in, or by
    // start with runs of a few reversed all along (each lands a little back).
    const int order = round / 2 % 4;
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const ProtectedRange& a, const ProtectedRange& b) { return a.start < b.start; });
    if (order == 1) std::shuffle(ranges.begin(), ranges.end(), random);
    if (order == 2) std::shuffle(ranges.end() - 3, ranges.end(), random);
    if (order == 3)
      for (std::size_t i = 0; i < ranges.size(); i += 1 + random() % 6)
        std::reverse(ranges.begin() + i, ranges.begin() + std::min(ranges.size(), i + random() % 6));
    ProtectedCover cover;
    for (const ProtectedRange& r : ranges) cover.add(r);
    const auto any = [&](auto holds) { return std::any_of(ranges.begin(), ranges.end(), holds); };
    const std::uint64_t last = span + 50;
    for (std::uint64_t a = 0; a <= last; ++a) {
      const bool holds = any([&](const ProtectedRange& r) {
        return (r.start <= a && a < r.end) || (!r.from_skip && r.start <= a && a <= r.end);
      });
      ASSERT_EQ(cover.holds_position(a), holds) << "round " << round << " at " << a;
    }
    for (int q = 0; q < 3000; ++q) {
      std::uint64_t a = random() % (last + 1), b = random() % (last + 1);
      if (a > b) std::swap(a, b);
      if (q % 3 == 0) b = std::min(last, a + random() % 4);  // short spans, some empty
      ASSERT_EQ(cover.overlaps(a, b), any([&](const ProtectedRange& r) { return r.start < b && a < r.end; }))
          << "round " << round << " over " << a << ".." << b;
      ASSERT_EQ(cover.contains(a, b), any([&](const ProtectedRange& r) { return r.start <= a && b <= r.end; }))
          << "round " << round << " within " << a << ".." << b;
    }
  }
}

TEST(SourceEdits, PushDropsNoOpsAndProtectedTouches) {
  const std::string text = "ab\xC3\xA9 cd";
  ProtectedCover cover;
  cover.add({5, 6, true});
  std::vector<SourceEdit> edits;
  EXPECT_FALSE(push_source_edit(text, cover, edits, 0, 1, "a"));  // changes nothing
  EXPECT_FALSE(push_source_edit(text, cover, edits, 5, 5, "x"));  // inside the skip target
  EXPECT_FALSE(push_source_edit(text, cover, edits, 6, 6, "!"));  // right after it: allowed
  EXPECT_FALSE(push_source_edit(text, cover, edits, 4, 5, ""));   // the space
  ASSERT_EQ(edits.size(), 2u);
  auto bad = push_source_edit(text, cover, edits, 3, 4, "");
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->message, "formatter source span is not on UTF-8 boundaries");
  EXPECT_EQ(bad->range, (ByteRange{3, 4}));
  ProtectedCover region;
  region.add({5, 6, false});
  std::vector<SourceEdit> none;
  EXPECT_FALSE(push_source_edit(text, region, none, 6, 6, "!"));  // right after a disabled region: dropped
  EXPECT_TRUE(none.empty());
}

TEST(SourceEdits, ValidateAndApply) {
  std::vector<SourceEdit> edits = {{"X", 1, 2}, {"<", 2, 2}, {"<<", 2, 2}, {"", 4, 6}};
  EXPECT_FALSE(validate_source_edits(edits));
  EXPECT_EQ(apply_source_edits("abcdefg", edits), "aX<<<cdg");
  EXPECT_EQ(edited_size("abcdefg", edits), 8u);
  EXPECT_EQ(apply_source_edits("abc", {}), "abc");
  auto overlap = validate_source_edits({{"X", 1, 3}, {"Y", 2, 4}});
  ASSERT_TRUE(overlap.has_value());
  EXPECT_EQ(overlap->message, "formatter produced overlapping source edits");
  EXPECT_EQ(overlap->kind, FormatterErrorKind::Invariant);
}

}  // namespace
}  // namespace velto::template_formatter
