// The bump allocator: whatever its first block and growth, every value keeps
// its bytes and its alignment as the arena grows past it, values too big for
// the open block included.
#include "text/bump_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velto {
namespace {

struct Shape {
  std::size_t first_block;
  std::size_t largest_block;
  std::size_t expected;  // given to expect(), 0 for none
};

TEST(BumpArena, ValuesSurviveGrowth) {
  const Shape shapes[] = {
      {4096, 1 << 20, 0},     {4096, 1 << 20, 300}, {4096, 1 << 20, 4096}, {4096, 1 << 20, std::size_t{1} << 30},
      {64 << 10, 2 << 20, 0},  // the script parser's
      {256, 256, 0},           // every larger value in a block of its own
  };
  for (const Shape& shape : shapes) {
    BumpArena arena(shape.first_block, shape.largest_block);
    if (shape.expected) arena.expect(shape.expected);
    std::vector<std::string_view> copies;
    std::vector<std::uint64_t*> numbers;
    for (std::size_t i = 0; i < 600; ++i) {
      // Texts from empty to past a whole first block, among aligned values.
      copies.push_back(arena.copy(std::string(i * 13 % 5000, static_cast<char>('a' + i % 26))));
      auto* n = arena.make<std::uint64_t>(i * 7919);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(n) % alignof(std::uint64_t), 0u);
      numbers.push_back(n);
    }
    BumpArena moved = std::move(arena);
    for (std::size_t i = 0; i < 600; ++i) {
      ASSERT_EQ(copies[i], std::string(i * 13 % 5000, static_cast<char>('a' + i % 26)))
          << shape.first_block << " " << i;
      ASSERT_EQ(*numbers[i], i * 7919) << shape.first_block << " " << i;
    }
  }
}

TEST(BumpArena, CopiedArraysKeepTheirValues) {
  BumpArena arena(256, 256);
  std::vector<std::uint32_t> values(1000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i * 2654435761u);
  const std::uint32_t* big = arena.copy_array(values.data(), values.size());
  const std::uint32_t* small = arena.copy_array(values.data(), 3);
  EXPECT_EQ(arena.copy_array(values.data(), 0), nullptr);
  EXPECT_EQ(std::vector<std::uint32_t>(big, big + values.size()), values);
  EXPECT_EQ(std::vector<std::uint32_t>(small, small + 3),
            std::vector<std::uint32_t>(values.begin(), values.begin() + 3));
}

}  // namespace
}  // namespace velto
