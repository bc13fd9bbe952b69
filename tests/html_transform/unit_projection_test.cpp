/*
 * Checks project_units() against a model that handles one unit at a time. Units below 0x80 keep
 * their value, others become the byte 0x80, and a surrogate makes the call return false. Buffers
 * are drawn from a pool of boundary values, then tried again with a surrogate at each position in
 * turn.
 */
#include "html_transform/unit_projection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velto::html_transform {
namespace {

template <class Unit>
void check_projection(const std::vector<Unit>& units) {
  std::string expected;
  bool surrogate = false;
  for (Unit u : units) {
    expected.push_back(u < 0x80 ? static_cast<char>(u) : '\x80');
    surrogate = surrogate || (u >= 0xD800 && u <= 0xDFFF);
  }
  std::string out(units.size(), '?');
  ASSERT_EQ(project_units(units.data(), units.size(), out.data()), !surrogate);
  // After a refusal only the return value counts; the contents of the output buffer are left open.
  if (!surrogate) {
    ASSERT_EQ(out, expected);
  }
}

template <class Unit>
void check_random(std::vector<Unit> pool) {
  std::mt19937 rng(11);
  // The longest buffer, 69 units, is four blocks of 16 and a tail of 5.
  for (std::size_t size = 0; size < 70; ++size) {
    std::vector<Unit> units(size);
    for (Unit& u : units) u = pool[rng() % pool.size()];
    check_projection(units);
    // A surrogate at every position, inside the 16-unit blocks and in the tail.
    for (std::size_t at = 0; at < size; ++at) {
      std::vector<Unit> marked = units;
      // Alternates between the two ends of the surrogate range.
      marked[at] = static_cast<Unit>(at % 2 ? 0xD800 : 0xDFFF);
      check_projection(marked);
    }
  }
}

TEST(UnitProjection, KeepsAsciiAndMarksEverythingElse) {
  check_random<std::uint16_t>({0, 0x20, '<', '>', 'a', 0x7F, 0x80, 0xE9, 0xFF, 0x100, 0x20AC, 0xD7FF, 0xE000, 0xFFFF});
  // 0x1D800 has 0xD800 as its low 16 bits, so a surrogate test that looked at half the unit would
  // wrongly refuse it.
  check_random<std::uint32_t>(
      {0, 0x20, '<', '>', 'a', 0x7F, 0x80, 0xFF, 0x20AC, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x1D800});
}

}  // namespace
}  // namespace velto::html_transform
