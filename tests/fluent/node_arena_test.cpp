#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fluent/node_arena.h"

namespace velto::fluent {
namespace {

// Counts the live objects, so that a test sees every built node destroyed
// once and only built nodes destroyed.
struct Counted {
  static inline int live = 0;
  std::string text;
  explicit Counted(std::string t) : text(std::move(t)) { ++live; }
  Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++live; }
  Counted(const Counted& other) : text(other.text) { ++live; }
  ~Counted() { --live; }
};

TEST(NodeArena, ListsAndBoxesStayInPlaceAcrossBlocksAndAreDestroyedOnce) {
  Counted::live = 0;
  {
    NodeArena arena;
    std::vector<NodeList<Counted>> lists;
    std::vector<Box<Counted>> boxes;
    // Sizes from empty to past the largest block, so that lists fill
    // blocks, skip their ends and get blocks of their own.
    for (std::size_t size : {0u, 1u, 3u, 200u, 1u, 5000u, 7u, 0u, 64u}) {
      std::vector<Counted> items;
      for (std::size_t i = 0; i < size; ++i)
        items.emplace_back("item " + std::to_string(size) + "/" + std::to_string(i));
      lists.push_back(arena.adopt(std::move(items)));
      boxes.push_back(arena.make<Counted>("box " + std::to_string(size)));
    }
    std::size_t at = 0;
    for (std::size_t size : {0u, 1u, 3u, 200u, 1u, 5000u, 7u, 0u, 64u}) {
      const NodeList<Counted>& list = lists[at];
      ASSERT_EQ(list.size(), size);
      EXPECT_EQ(list.empty(), size == 0);
      std::size_t i = 0;
      for (const Counted& item : list) {
        EXPECT_EQ(item.text, "item " + std::to_string(size) + "/" + std::to_string(i));
        ++i;
      }
      if (size > 0) {
        EXPECT_EQ(list.back().text, list.at(size - 1).text);
      }
      EXPECT_THROW((void)list.at(size), std::out_of_range);
      ASSERT_TRUE(boxes[at]);
      EXPECT_EQ(boxes[at]->text, "box " + std::to_string(size));
      ++at;
    }
    EXPECT_EQ(Counted::live, 0 + 1 + 3 + 200 + 1 + 5000 + 7 + 0 + 64 + 9);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(NodeArena, EmptyListsAndBoxesNeedNoArena) {
  const NodeList<Counted> list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  const OptionalBox<Counted> box;
  EXPECT_FALSE(box);
  EXPECT_FALSE(box.has_value());
}

}  // namespace
}  // namespace velto::fluent
