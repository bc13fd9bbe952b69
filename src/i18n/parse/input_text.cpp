/*
 * Supplies the text tests the input scanners share, all working on UTF-8 bytes. The digit table is
 * decoded once at construction, so later lookups compare code points, while the control test and
 * affix matching compare bytes directly and copy nothing.
 */
#include "i18n/parse/input_text.h"

#include "text/utf8.h"

namespace velto::i18n::parse {

LocaleDigits::LocaleDigits(const number::NumberInputSymbols& symbols) {
  bool ascii = true;
  for (std::size_t i = 0; i < 10; ++i) {
    const std::string& d = symbols.digits[i];
    char32_t c = 0xFFFF;
    std::size_t next = 0;
    if (!d.empty()) {
      // Stopping short of the end means more than one character; such an entry keeps U+FFFF, as
      // does one decoding to U+FFFD.
      const char32_t decoded = utf8::decode(d, next);
      if (next == d.size() && decoded != 0xFFFD) c = decoded;
    }
    digits_[i] = c;
    ascii = ascii && c == U'0' + i;
  }
  ascii_ = ascii;
}

bool has_bidi_control(std::string_view text) {
  // U+202A..U+202E are E2 80 AA..AE; U+2066..U+2069 are E2 81 A6..A9.
  for (std::size_t i = text.find('\xe2'); i != std::string_view::npos; i = text.find('\xe2', i + 1)) {
    // A control takes three bytes, and a later E2 would have even fewer after it.
    if (i + 2 >= text.size()) break;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) return true;
  }
  return false;
}

std::optional<std::string_view> strip_affixes(std::string_view text, std::string_view prefix, std::string_view suffix) {
  // Keeps the affixes from sharing bytes: "%" with prefix "%" and suffix "%" fails, since 1 < 2.
  if (text.size() < prefix.size() + suffix.size()) return std::nullopt;
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  if (!ends_with(text, suffix)) return std::nullopt;
  return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace velto::i18n::parse
