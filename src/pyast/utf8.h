#pragma once
// Strict UTF-8 decoding: overlong forms, surrogates and values past U+10FFFF
// are refused (a lone surrogate must never pass silently).
#include <cstdint>
#include <string_view>

namespace velto::pyast {

// Decodes one scalar at `pos`; returns its length (1..4) or 0 when invalid.
inline int decode_utf8(std::string_view s, std::size_t pos, char32_t& out) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(pos);
  if (c < 0x80) {
    out = c;
    return 1;
  }
  int len;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (pos + len > s.size()) return 0;
  for (int i = 1; i < len; ++i) {
    unsigned char d = b(pos + i);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  out = cp;
  return len;
}

}  // namespace velto::pyast
