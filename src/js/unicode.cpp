#include "js/unicode.h"

#include <unicode/uchar.h>

namespace velto::js {

bool is_id_start(char32_t c) {
  if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
}

bool is_id_continue(char32_t c) {
  if (c < 128)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
           c == '_';
  if (c == 0x200C || c == 0x200D) return true;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

bool is_js_space(char32_t c) {
  if (c == ' ' || c == '\t' || c == 0x0B || c == 0x0C || c == 0xA0 || c == 0xFEFF) return true;
  if (c < 128) return false;
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

int decode_utf8(std::string_view s, std::size_t pos, char32_t& out) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  std::size_t n = s.size();
  unsigned char c0 = b(pos);
  if (c0 < 0x80) {
    out = c0;
    return 1;
  }
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    if (pos + 1 >= n || (b(pos + 1) & 0xC0) != 0x80) return 0;
    out = ((c0 & 0x1F) << 6) | (b(pos + 1) & 0x3F);
    return 2;
  }
  if (c0 >= 0xE0 && c0 <= 0xEF) {
    if (pos + 2 >= n) return 0;
    unsigned char c1 = b(pos + 1), c2 = b(pos + 2);
    if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) return 0;
    if (c0 == 0xE0 && c1 < 0xA0) return 0;
    if (c0 == 0xED && c1 >= 0xA0) return 0;  // surrogates
    out = ((c0 & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
    return 3;
  }
  if (c0 >= 0xF0 && c0 <= 0xF4) {
    if (pos + 3 >= n) return 0;
    unsigned char c1 = b(pos + 1), c2 = b(pos + 2), c3 = b(pos + 3);
    if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || (c3 & 0xC0) != 0x80) return 0;
    if (c0 == 0xF0 && c1 < 0x90) return 0;
    if (c0 == 0xF4 && c1 >= 0x90) return 0;
    out = ((c0 & 0x07) << 18) | ((c1 & 0x3F) << 12) | ((c2 & 0x3F) << 6) | (c3 & 0x3F);
    return 4;
  }
  return 0;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    int len = decode_utf8(s, i, c);
    if (len == 0) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

}  // namespace velto::js
