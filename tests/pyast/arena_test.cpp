// The bump allocator: whatever size its first block is given, every value
// keeps its bytes as the arena grows past it.
#include "pyast/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velto::pyast {
namespace {

TEST(Arena, ValuesSurviveGrowthFromEveryFirstBlockSize) {
  for (std::size_t expected : {std::size_t{0}, std::size_t{300}, std::size_t{4096}, std::size_t{1} << 30}) {
    Arena arena;
    arena.expect(expected);
    std::vector<std::string_view> copies;
    std::vector<std::uint64_t*> numbers;
    for (std::size_t i = 0; i < 600; ++i) {
      // Texts from empty to past a whole first block, among aligned values.
      copies.push_back(arena.copy(std::string(i * 13 % 5000, static_cast<char>('a' + i % 26))));
      auto* n = arena.make<std::uint64_t>(i * 7919);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(n) % alignof(std::uint64_t), 0u);
      numbers.push_back(n);
    }
    for (std::size_t i = 0; i < 600; ++i) {
      ASSERT_EQ(copies[i], std::string(i * 13 % 5000, static_cast<char>('a' + i % 26))) << expected << " " << i;
      ASSERT_EQ(*numbers[i], i * 7919) << expected << " " << i;
    }
  }
}

}  // namespace
}  // namespace velto::pyast
