// Characters with the Unicode White_Space property, and trimming by them
// (header-only). Texts are valid UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/utf8.h"

namespace velto::white_space {

constexpr bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Byte length of the white space that starts `text`.
inline std::size_t leading_bytes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (!is_space(utf8::decode(text, next))) break;
    i = next;
  }
  return i;
}

// `text` without white space at either end.
inline std::string_view trim(std::string_view text) {
  text.remove_prefix(leading_bytes(text));
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = utf8::previous_char_start(text, end);
    std::size_t i = start;
    if (!is_space(utf8::decode(text, i))) break;
    end = start;
  }
  return text.substr(0, end);
}

}  // namespace velto::white_space
