#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velto::html_transform {

// The byte classes the marker scan stops at. Whitespace is the five HTML
// space bytes: space, tab, line feed, form feed, carriage return.
enum Stop : std::uint8_t { kStopSpace = 1, kStopSlash = 2, kStopGt = 4, kStopEq = 8 };

inline constexpr std::array<std::uint8_t, 256> kStopClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r'}) table[c] = kStopSpace;
  table['/'] = kStopSlash;
  table['>'] = kStopGt;
  table['='] = kStopEq;
  return table;
}();

inline bool is_stop(char c, std::uint8_t stops) {
  return (kStopClass[static_cast<unsigned char>(c)] & stops) != 0;
}

#if defined(__SSE2__)
// Candidate bits of 16 bytes for `Stops`. For whitespace every byte up to
// 0x20 is a candidate; callers confirm those against the table.
template <std::uint8_t Stops>
inline unsigned stop_candidates(__m128i v) {
  __m128i m = _mm_setzero_si128();
  if constexpr ((Stops & kStopSpace) != 0) {
    const __m128i space = _mm_set1_epi8(0x20);
    m = _mm_or_si128(m, _mm_cmpeq_epi8(_mm_max_epu8(v, space), space));
  }
  if constexpr ((Stops & kStopSlash) != 0) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('/')));
  if constexpr ((Stops & kStopGt) != 0) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
  if constexpr ((Stops & kStopEq) != 0) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// First byte in [p, end) of a class in `Stops`, or `end`. Tags, names and
// values are short, so this probes 16 bytes at a time inline instead of
// calling out.
template <std::uint8_t Stops>
inline const char* find_stop(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    unsigned m = stop_candidates<Stops>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    while (m != 0) {
      const char* hit = p + __builtin_ctz(m);
      if constexpr ((Stops & kStopSpace) == 0) {
        return hit;
      } else {
        if (is_stop(*hit, Stops)) return hit;
      }
      m &= m - 1;
    }
    p += 16;
  }
#endif
  while (p < end && !is_stop(*p, Stops)) ++p;
  return p;
}

// First `c` in [p, end), or `end`.
inline const char* find_byte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, needle)));
    if (m != 0) return p + __builtin_ctz(m);
    p += 16;
  }
#endif
  while (p < end && *p != c) ++p;
  return p;
}

// First byte in [p, end) that is not whitespace, or `end`. Runs of
// whitespace inside tags are mostly one byte long.
inline const char* skip_space(const char* p, const char* end) {
  while (p < end && is_stop(*p, kStopSpace)) ++p;
  return p;
}

}  // namespace velto::html_transform
