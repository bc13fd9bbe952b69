#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/byte_scan.h"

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

inline bool is_stop(char c, std::uint8_t stops) { return (kStopClass[static_cast<unsigned char>(c)] & stops) != 0; }

// Candidate bits of 16 bytes for `Stops`. For whitespace every byte up to
// 0x20 is a candidate; callers confirm those against the table.
template <std::uint8_t Stops>
inline unsigned stop_candidates(const byte_scan::Bytes16& bytes) {
  unsigned m = 0;
  if constexpr ((Stops & kStopSpace) != 0) m |= bytes.at_most(0x20);
  if constexpr ((Stops & kStopSlash) != 0) m |= bytes.equal('/');
  if constexpr ((Stops & kStopGt) != 0) m |= bytes.equal('>');
  if constexpr ((Stops & kStopEq) != 0) m |= bytes.equal('=');
  return m;
}

// First byte in [p, end) of a class in `Stops`, or `end`. Tags, names and
// values are short, so this probes 16 bytes at a time inline instead of
// calling out.
template <std::uint8_t Stops>
inline const char* find_stop(const char* p, const char* end) {
  while (end - p >= 16) {
    unsigned m = stop_candidates<Stops>(byte_scan::Bytes16(p));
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
  while (p < end && !is_stop(*p, Stops)) ++p;
  return p;
}

// First `c` in [p, end), or `end`.
inline const char* find_byte(const char* p, const char* end, char c) {
  while (end - p >= 16) {
    const unsigned m = byte_scan::Bytes16(p).equal(c);
    if (m != 0) return p + __builtin_ctz(m);
    p += 16;
  }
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
