#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  const __m128i low = _mm_set1_epi8(0x1F);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, low), low);
  unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
  if constexpr (kStopAtNonAscii) mask |= static_cast<unsigned>(_mm_movemask_epi8(v));
  return mask != 0 ? static_cast<unsigned>(__builtin_ctz(mask)) : 16u;
#else
  for (unsigned k = 0; k < 16; ++k) {
    const auto b = static_cast<unsigned char>(p[k]);
    if (b < 0x20 || b == '"' || b == '\\' || (kStopAtNonAscii && b >= 0x80)) return k;
  }
  return 16u;
#endif
}

}  // namespace velto::json
