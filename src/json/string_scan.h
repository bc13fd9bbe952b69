#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/byte_scan.h"

namespace velto::json {

// Equality of n bytes. Names are short: word compares beat a call to memcmp.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Copies n bytes; sizes up to 32, the names and enumeration texts written
// most, take a few fixed-size moves instead of a call into the C library.
inline void copy_bytes(char* dst, const char* src, std::size_t n) {
  if (n > 32) {
    std::memcpy(dst, src, n);
  } else if (n >= 16) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

// Offset of the first byte in [p, p + 16) that a string cannot carry as is
// (quote, backslash or control; with `kStopAtNonAscii`, any byte >= 0x80
// too), or 16 when there is none. Reads all 16 bytes.
template <bool kStopAtNonAscii>
inline unsigned first_special_of_16(const char* p) {
  const byte_scan::Bytes16 bytes(p);
  unsigned mask = bytes.equal('"') | bytes.equal('\\') | bytes.at_most(0x1F);
  if constexpr (kStopAtNonAscii) mask |= bytes.non_ascii();
  return byte_scan::first_of(mask);
}

}  // namespace velto::json
