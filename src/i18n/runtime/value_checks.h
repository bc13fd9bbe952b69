#pragma once
// Characters that message arguments and the text function refuse.

#include <cstring>
#include <string_view>

#include "fluent/bidi.h"

namespace velto::i18n::runtime {

// U+000A, U+000D, U+001C, U+001D, U+001E, U+0085 or U+2029 anywhere in the
// text (U+2028, U+000B and U+000C are not paragraph boundaries here).
bool contains_paragraph_boundary(std::string_view text);

// Byte equality that inlines for a literal: string_view's operator== calls
// memcmp with a length it cannot see.
inline bool same_text(std::string_view text, std::string_view literal) {
  return text.size() == literal.size() && std::memcmp(text.data(), literal.data(), literal.size()) == 0;
}

// Printable ASCII alone (the usual value): no bidi control and no
// paragraph boundary can be in it, so the two scans may be skipped.
inline bool is_printable_ascii(std::string_view text) {
  bool printable = true;
  for (const char c : text) printable &= static_cast<unsigned char>(c) - 0x20u < 0x5Fu;
  return printable;
}

// Neither a bidi control nor a paragraph boundary.
inline bool is_inline_safe(std::string_view text) {
  return is_printable_ascii(text) || (!fluent::contains_bidi_control(text) && !contains_paragraph_boundary(text));
}

}  // namespace velto::i18n::runtime
