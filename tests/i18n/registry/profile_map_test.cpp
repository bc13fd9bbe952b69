// The sorted profile map: name order, later entries winning, lookups.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "i18n/registry/profile_map.h"

namespace velto::i18n {
namespace {

// Lists the pairs in the map's own order, with a space after each one, so an empty map gives an
// empty string.
std::string names_and_values(const ProfileMap<int>& map) {
  std::string out;
  for (const auto& [name, value] : map) out += name + "=" + std::to_string(value) + " ";
  return out;
}

// In the third case b is given 1, 3 and 4 and a is given 2 and 5; the last value of each stays,
// which gives a=5 b=4.
TEST(ProfileMap, EntriesInAnyOrderAreSortedAndTheLaterOfEqualNamesKept) {
  struct Case {
    std::vector<std::pair<std::string, int>> entries;
    std::string want;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"a", 1}, {"b", 2}}, "a=1 b=2 "},
      {{{"b", 1}, {"a", 2}, {"b", 3}, {"b", 4}, {"a", 5}}, "a=5 b=4 "},
      {{{"a", 1}, {"a", 2}}, "a=2 "},
      // Byte order: upper case and digits before lower case, prefixes first.
      {{{"ab", 1}, {"a", 2}, {"B", 3}, {"1", 4}}, "1=4 B=3 a=2 ab=1 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names_and_values(ProfileMap<int>::from_entries(c.entries)), c.want);
  }
}

TEST(ProfileMap, LookupsAndInsertsKeepTheOrder) {
  ProfileMap<int> map;
  map["m"] = 1;
  map["c"] = 2;
  map.insert_or_assign("x", 3);
  map.insert_or_assign("c", 4);
  // Indexing an existing name must reach its value and not add an entry: m goes from 1 to 2.
  ++map["m"];
  EXPECT_EQ(names_and_values(map), "c=4 m=2 x=3 ");
  EXPECT_EQ(map.at("x"), 3);
  EXPECT_THROW(map.at("y"), std::out_of_range);
  EXPECT_EQ(map.find("d"), map.end());
  EXPECT_EQ(map.find("m")->second, 2);
  // Equality does not depend on the order in which the entries arrived.
  EXPECT_EQ(map, ProfileMap<int>::from_entries({{"x", 3}, {"m", 2}, {"c", 4}}));
}

}  // namespace
}  // namespace velto::i18n
