#pragma once

#include <cstddef>
#include <string_view>

namespace velto::json {

// Decodes one well-formed UTF-8 sequence at `pos` (no overlongs, no
// surrogates, nothing above U+10FFFF). Returns its length, or 0 when the
// bytes there are not one.
inline std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& out) {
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
    if (b0 == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (b0 == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    out = (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    return 3;
  }
  if (b0 < 0xF5) {
    if (left < 4 || (at(1) & 0xC0) != 0x80 || (at(2) & 0xC0) != 0x80 || (at(3) & 0xC0) != 0x80) return 0;
    if (b0 == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (b0 == 0xF4 && at(1) >= 0x90) return 0;  // above U+10FFFF
    out = (char32_t(b0 & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6) |
          (at(3) & 0x3F);
    return 4;
  }
  return 0;
}

}  // namespace velto::json
