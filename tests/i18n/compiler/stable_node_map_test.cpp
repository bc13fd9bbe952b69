// The map under a bundle's compiled lines: entries found by key stay where
// they were added however far the map grows, come back in the order they
// were added, and are destroyed with the map.
#include <gtest/gtest.h>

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
