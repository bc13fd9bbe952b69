// The map under a bundle's compiled lines: entries found by key stay where
// they were added however far the map grows, come back in the order they
// were added, and are destroyed with the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/stable_node_map.h"

namespace velto::i18n {
namespace {

TEST(StableNodeMap, EntriesStayPutAndKeepTheirOrderAsTheMapGrows) {
  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) keys.push_back("velto-" + std::to_string(i * 7919 % 1000));
  StableNodeMap<std::string_view, int, TextHash> map;
  std::vector<const int*> places;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto [at, added] = map.try_emplace(std::string_view(keys[i]));
    ASSERT_TRUE(added) << keys[i];
    at->second = static_cast<int>(i);
    places.push_back(&at->second);
  }
  ASSERT_EQ(map.size(), keys.size());
  std::size_t i = 0;
  for (const auto& [key, value] : map) {
    EXPECT_EQ(key, keys[i]);
    EXPECT_EQ(&value, places[i]);  // never moved by the growth after it
    ++i;
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto [again, added] = map.try_emplace(std::string_view(keys[k]));
    EXPECT_FALSE(added);
    EXPECT_EQ(&again->second, places[k]);
    EXPECT_EQ(map.at(std::string("velto-") + keys[k].substr(6)), static_cast<int>(k));
  }
  EXPECT_TRUE(map.find(std::string_view("velto-1000")) == map.end());
  EXPECT_THROW(map.at(std::string_view("missing")), std::out_of_range);
}

// The index keeps 32 bits of each hash: keys whose hashes agree there, or
// agree entirely, are still told apart by the keys themselves.
TEST(StableNodeMap, KeysWithCollidingHashesAreToldApart) {
  struct SameHash {
    std::size_t operator()(std::string_view) const { return 42; }
  };
  struct HighBitsOnly {
    // Differs only above bit 32, which the index folds into the low half.
    std::size_t operator()(std::string_view key) const {
      return static_cast<std::size_t>(static_cast<std::uint64_t>(key.size()) << 32 | 7);
    }
  };
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i)
    keys.push_back(std::string(static_cast<std::size_t>(i % 40 + 1), 'k') + std::to_string(i));
  StableNodeMap<std::string_view, int, SameHash> same;
  StableNodeMap<std::string_view, int, HighBitsOnly> high;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(same.try_emplace(std::string_view(keys[i])).second) << keys[i];
    ASSERT_TRUE(high.try_emplace(std::string_view(keys[i])).second) << keys[i];
    same.at(keys[i]) = static_cast<int>(i);
    high.at(keys[i]) = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(same.at(keys[i]), static_cast<int>(i)) << keys[i];
    EXPECT_EQ(high.at(keys[i]), static_cast<int>(i)) << keys[i];
    EXPECT_FALSE(same.try_emplace(std::string_view(keys[i])).second);
  }
  EXPECT_TRUE(same.find(std::string_view("absent")) == same.end());
  EXPECT_TRUE(high.find(std::string_view("absent")) == high.end());
}

TEST(StableNodeMap, ValuesAreDestroyedWithTheMapOrOnClear) {
  const auto counter = std::make_shared<int>(0);
  {
    StableNodeMap<std::string_view, std::shared_ptr<int>, TextHash> map;
    for (const char* key : {"a", "b", "c"}) map[key] = counter;
    EXPECT_EQ(counter.use_count(), 4);
    map.clear();
    EXPECT_EQ(counter.use_count(), 1);
    EXPECT_TRUE(map.empty());
    map["d"] = counter;
    StableNodeMap<std::string_view, std::shared_ptr<int>, TextHash> moved = std::move(map);
    EXPECT_EQ(counter.use_count(), 2);
    EXPECT_EQ(moved.at("d"), counter);
  }
  EXPECT_EQ(counter.use_count(), 1);
}

}  // namespace
}  // namespace velto::i18n
