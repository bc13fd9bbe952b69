/*
 * Checks an index that maps a locale and an output id to a resolved output. Each test fills an
 * index from a vector of manifest entries and uses an entry's address as its identity, so a lookup
 * must return the very entry stored under that pair. The vectors get their full size before the
 * first insert, because growing them later would move the entries and make the stored pointers
 * stale.
 */
#include "i18n/runtime/output_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::i18n::runtime {
namespace {

TEST(OutputIndex, FindsEachPairExactly) {
  // Pairs whose texts run together the same way must stay apart.
  std::vector<ManifestEntry> entries(6);
  const std::pair<std::string, std::string> keys[] = {{"ab", "c"}, {"a", "bc"}, {"", "abc"},
                                                      {"abc", ""}, {"de", "m"}, {"de", "m.title"}};
  OutputIndex index;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_TRUE(index.insert(keys[i].first, keys[i].second, ResolvedOutput{&entries[i], nullptr, {}}));
  }
  // The pair is already there, so the insert is refused. The loop below also shows that the first
  // entry was kept, not overwritten by the empty one.
  EXPECT_FALSE(index.insert("a", "bc", ResolvedOutput{}));
  EXPECT_EQ(index.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ResolvedOutput* found = index.find(keys[i].first, keys[i].second);
    ASSERT_NE(found, nullptr) << keys[i].first << " " << keys[i].second;
    EXPECT_EQ(found->entry, &entries[i]);
  }
  // Near misses: another case in either half, a prefix of "m.title", and "d" with "em", which
  // joins to the same "dem" as "de" with "m".
  for (const auto& [locale, output] : {std::pair{"DE", "m"}, {"de", "M"}, {"de", "m."}, {"d", "em"}, {"", ""}}) {
    EXPECT_EQ(index.find(locale, output), nullptr) << locale << " " << output;
  }
  EXPECT_EQ(OutputIndex().find("de", "m"), nullptr);
}

// Locales keep their numbers when they come back after another one.
TEST(OutputIndex, LocalesMayReturn) {
  std::vector<ManifestEntry> entries(5);
  const std::pair<std::string, std::string> keys[] = {{"en", "m"}, {"de", "m"}, {"en", "n"}, {"fr", "m"}, {"de", "n"}};
  OutputIndex index;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_TRUE(index.insert(keys[i].first, keys[i].second, ResolvedOutput{&entries[i], nullptr, {}}));
  }
  EXPECT_FALSE(index.insert("en", "n", ResolvedOutput{}));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(index.find(keys[i].first, keys[i].second)->entry, &entries[i]);
  }
  // Both halves are known, "fr" from one pair and "n" from others, but they were never stored
  // together.
  EXPECT_EQ(index.find("fr", "n"), nullptr);
}

TEST(OutputIndex, GrowsPastItsFirstSize) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back("message-" + std::to_string(i));
  std::vector<ManifestEntry> entries(ids.size());
  OutputIndex index;
  for (std::size_t i = 0; i < ids.size(); ++i) index.insert("en", ids[i], ResolvedOutput{&entries[i], nullptr, {}});
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(index.find("en", ids[i])->entry, &entries[i]) << ids[i];
  // One past the last id, which is message-4999.
  EXPECT_EQ(index.find("en", "message-5000"), nullptr);
}

}  // namespace
}  // namespace velto::i18n::runtime
