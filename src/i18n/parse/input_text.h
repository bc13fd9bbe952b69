#pragma once
// Pieces shared by the localized input scanners: locale digits, the bidi
// control test, and matching a prefix and suffix around a body.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/number/number_symbols.h"

namespace velto::i18n::parse {

// The ten digits of the symbols as code points (U+FFFF where the data
// gives something that is not exactly one character, matching nothing).
class LocaleDigits {
 public:
  explicit LocaleDigits(const number::NumberInputSymbols& symbols);
  // 0 to 9, or -1 when `c` is none of the ten (the first equal one wins).
  int value(char32_t c) const {
    if (c >= U'0' && c <= U'9' && ascii_) return static_cast<int>(c - U'0');
    for (int i = 0; i < 10; ++i) {
      if (digits_[static_cast<std::size_t>(i)] == c) return i;
    }
    return -1;
  }

 private:
  std::array<char32_t, 10> digits_{};
  bool ascii_ = false;  // the digits are "0" to "9"
};

// Whether the text holds an embedding, override or isolate control
// (U+202A to U+202E, U+2066 to U+2069). The marks U+200E, U+200F and
// U+061C are not controls: callers strip them.
bool has_bidi_control(std::string_view text);

// The text between `prefix` at the start and `suffix` at the end, the two
// not overlapping; nullopt when they do not both match.
std::optional<std::string_view> strip_affixes(std::string_view text, std::string_view prefix, std::string_view suffix);

bool ends_with(std::string_view text, std::string_view tail);

}  // namespace velto::i18n::parse
