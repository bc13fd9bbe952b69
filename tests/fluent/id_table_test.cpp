#include "fluent/id_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace velto::fluent {
namespace {

// Through growth from empty and from a reserve: every id found with its
// value, a repeated id refused without a change, unknown ids (a prefix,
// a longer id, the empty one) not found.
TEST(IdTable, FindsEveryIdThroughGrowthAndRefusesRepeats) {
  for (std::size_t reserve : {0u, 10u, 5000u}) {
    IdTable<int> table;
    table.reserve(reserve);
    std::deque<std::string> ids;  // the table keeps views
    for (int i = 0; i < 5000; ++i) {
      ids.push_back("velto-" + std::to_string(i * 7919));
      ASSERT_TRUE(table.insert(ids.back(), i));
    }
    EXPECT_EQ(table.size(), 5000u);
    EXPECT_FALSE(table.insert("velto-0", -1));
    EXPECT_EQ(table.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
      const int* found = table.find(ids[i]);
      ASSERT_NE(found, nullptr) << ids[i];
      EXPECT_EQ(*found, i);
      // The place is the insertion order, kept through every growth.
      ASSERT_EQ(table.find_index(ids[i]), std::optional<std::uint32_t>(i));
      EXPECT_EQ(table.at(static_cast<std::uint32_t>(i)), i);
    }
    for (std::string_view missing : {"velto-", "velto-00", "velto-79191", "", "x"}) {
      EXPECT_EQ(table.find(missing), nullptr) << missing;
      EXPECT_EQ(table.find_index(missing), std::nullopt) << missing;
    }
  }
  const IdTable<int> empty;
  EXPECT_EQ(empty.find("a"), nullptr);
  EXPECT_EQ(empty.find_index("a"), std::nullopt);
}

}  // namespace
}  // namespace velto::fluent
