// checked_cast: values that fit pass unchanged; one that does not stops a
// debug build instead of wrapping.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "text/checked_cast.h"

namespace velto {
namespace {

TEST(CheckedCast, ValuesThatFitPassUnchanged) {
  static_assert(checked_cast<std::uint32_t>(std::size_t{0xFFFFFFFF}) == 0xFFFFFFFFu);
  static_assert(checked_cast<std::size_t>(std::int64_t{7}) == 7u);
  static_assert(checked_cast<std::int64_t>(std::size_t{1} << 62) == std::int64_t{1} << 62);
  EXPECT_EQ(checked_cast<std::uint8_t>(255), 255);
}

TEST(CheckedCastDeathTest, AValueThatDoesNotFitStopsADebugBuild) {
  const std::size_t past_offsets = std::size_t{1} << 32;
  const std::int64_t negative = -1;
  EXPECT_DEBUG_DEATH(static_cast<void>(checked_cast<std::uint32_t>(past_offsets)), "out of range");
  EXPECT_DEBUG_DEATH(static_cast<void>(checked_cast<std::size_t>(negative)), "out of range");
}

}  // namespace
}  // namespace velto
