// Narrowing conversions of sizes and offsets where they cross from one
// library's type to another's (header-only): a debug build asserts that the
// value survives the cast, where a plain static_cast would wrap silently.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>

namespace velto {

template <class To, class From>
constexpr To checked_cast(From value) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
  assert(std::in_range<To>(value) && "size or offset out of range of the narrower type");
  return static_cast<To>(value);
}

}  // namespace velto
