/*
 * Classifies code points for JavaScript lexing, settling ASCII with plain comparisons and asking
 * ICU about the rest, and checks byte strings for UTF-8 validity.
 */
#include "js/unicode.h"

#include <unicode/uchar.h>

#include "text/utf8.h"

namespace velto::js {

bool is_id_start(char32_t c) {
  if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
}

bool is_id_continue(char32_t c) {
  if (c < 128)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_';
  // Accepting these two joiners here keeps the answer independent of ICU's property data.
  if (c == 0x200C || c == 0x200D) return true;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

bool is_js_space(char32_t c) {
  // U+FEFF is a format character, so the space-separator test below would miss it.
  if (c == ' ' || c == '\t' || c == 0x0B || c == 0x0C || c == 0xA0 || c == 0xFEFF) return true;
  if (c < 128) return false;
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    int len = utf8::decode_strict(s, i, c);
    // Zero means malformed input and would also leave `i` standing still.
    if (len == 0) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

}  // namespace velto::js
