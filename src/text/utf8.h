// UTF-8 helpers shared by every library (header-only). decode() assumes text
// the caller already validated (Python str data, or slices of it on
// character boundaries); invalid bytes decode as U+FFFD one at a time.
// decode_strict() is for bytes from outside, which must be checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/byte_scan.h"

namespace velto::utf8 {

// Decodes the character at `i` and advances `i` past it. Invalid bytes
// decode as U+FFFD one byte at a time, so a loop always terminates.
inline char32_t decode(std::string_view s, std::size_t& i) {
  unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += len;
  return c;
}

namespace detail {

template <bool kKeepSurrogates>
inline int decode_well_formed(std::string_view text, std::size_t pos, char32_t& out) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = at(0);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  if (b0 < 0xC2) return 0;
  if (b0 < 0xE0) {
    if (left < 2 || (at(1) & 0xC0) != 0x80) return 0;
    out = (char32_t(b0 & 0x1F) << 6) | (at(1) & 0x3F);
    return 2;
  }
  if (b0 < 0xF0) {
    if (left < 3 || (at(1) & 0xC0) != 0x80 || (at(2) & 0xC0) != 0x80) return 0;
    if (b0 == 0xE0 && at(1) < 0xA0) return 0;                       // overlong
    if (!kKeepSurrogates && b0 == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    out = (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    return 3;
  }
  if (b0 < 0xF5) {
    if (left < 4 || (at(1) & 0xC0) != 0x80 || (at(2) & 0xC0) != 0x80 || (at(3) & 0xC0) != 0x80) return 0;
    if (b0 == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (b0 == 0xF4 && at(1) >= 0x90) return 0;  // above U+10FFFF
    out = (char32_t(b0 & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6) | (at(3) & 0x3F);
    return 4;
  }
  return 0;
}

}  // namespace detail

// Decodes one well-formed UTF-8 sequence at `pos` (no overlongs, no
// surrogates, nothing above U+10FFFF). Returns its length, or 0 when the
// bytes there are not one: a lone surrogate must never pass silently.
inline int decode_strict(std::string_view text, std::size_t pos, char32_t& out) {
  return detail::decode_well_formed<false>(text, pos, out);
}

// The same, except that a surrogate in its three-byte form decodes as
// itself: a Python str value (an escape such as "\ud800") may hold one.
inline int decode_keeping_surrogates(std::string_view text, std::size_t pos, char32_t& out) {
  return detail::decode_well_formed<true>(text, pos, out);
}

// Decodes the character at `i` of text already checked to be well-formed,
// whose lead byte is not ASCII, and advances `i` past it: the lead byte
// alone gives the length. For hot loops that take ASCII runs apart.
inline char32_t decode_checked_multibyte(const char* p, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(p[i]);
  char32_t c;
  if (b0 < 0xE0) {
    c = (char32_t(b0 & 0x1F) << 6) | (p[i + 1] & 0x3F);
    i += 2;
  } else if (b0 < 0xF0) {
    c = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
    i += 3;
  } else {
    c = (char32_t(b0 & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12) | (char32_t(p[i + 2] & 0x3F) << 6) |
        (p[i + 3] & 0x3F);
    i += 4;
  }
  return c;
}

// The number of ASCII bytes at the start of p[0..n), sixteen at a time.
inline std::size_t ascii_prefix(const char* p, std::size_t n) {
  std::size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const unsigned mask = byte_scan::Bytes16(p + k).non_ascii();
    if (mask != 0) return k + byte_scan::first_of(mask);
  }
  for (; k < n; ++k) {
    if (static_cast<unsigned char>(p[k]) >= 0x80) return k;
  }
  return n;
}

inline void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Number of characters (code points) in valid UTF-8: all bytes but the
// continuation bytes (10xxxxxx), counted eight at a time. Each byte of
// `marks` holds how many of the words so far had a continuation byte in
// that place (at most 255 words are added up between sums).
inline std::size_t count_chars(std::string_view s) {
  std::size_t continuation = 0;
  std::size_t k = 0;
  while (k + 8 <= s.size()) {
    std::uint64_t marks = 0;
    for (int n = 0; n < 255 && k + 8 <= s.size(); ++n, k += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + k, sizeof w);
      marks += (w & ~(w << 1) & 0x8080808080808080ull) >> 7;
    }
    // The sum of the eight bytes of `marks`, each below 256.
    marks = (marks & 0x00FF00FF00FF00FFull) + ((marks >> 8) & 0x00FF00FF00FF00FFull);
    continuation += (marks * 0x0001000100010001ull) >> 48;
  }
  std::size_t n = k - continuation;
  for (; k < s.size(); ++k) n += (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80;
  return n;
}

// A byte 10xxxxxx: inside a character, never at its start.
constexpr bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

inline bool is_char_boundary(std::string_view s, std::size_t i) {
  return i == 0 || i == s.size() || (i < s.size() && !is_continuation(s[i]));
}

// Start of the character that ends just before `offset` (0 for 0).
inline std::size_t previous_char_start(std::string_view s, std::size_t offset) {
  if (offset == 0) return 0;
  std::size_t i = offset - 1;
  while (i > 0 && is_continuation(s[i])) --i;
  return i;
}

}  // namespace velto::utf8
