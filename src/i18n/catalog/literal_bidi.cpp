#include "i18n/catalog/literal_bidi.h"

#include "fluent/bidi.h"
#include "text/ascii.h"

namespace velto::i18n {

namespace {

// The code point of `digits` hex digits at raw[at], or -1 when they are not all there.
long escaped_code_point(std::string_view raw, std::size_t at, std::size_t digits) {
  if (raw.size() - at < digits) return -1;
  long value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int v = ascii::hex_value(raw[at + i]);
    if (v < 0) return -1;
    value = value * 16 + v;
  }
  return value;
}

}  // namespace

bool literal_has_bidi_control(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] != '\\') {
      // Plain text up to the next backslash: one byte scan.
      const std::size_t next = raw.find('\\', i);
      const std::string_view plain = raw.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
      if (fluent::contains_bidi_control(plain)) return true;
      if (next == std::string_view::npos) return false;
      i = next;
      continue;
    }
    if (i + 1 >= raw.size()) return false;
    const char kind = raw[i + 1];
    if (kind == 'u' || kind == 'U') {
      const std::size_t digits = kind == 'u' ? 4 : 6;
      const long cp = escaped_code_point(raw, i + 2, digits);
      if (cp >= 0) {
        // Surrogates and values past U+10FFFF decode to no character at all.
        if (cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && fluent::is_bidi_control(static_cast<char32_t>(cp))) {
          return true;
        }
        i += 2 + digits;
        continue;
      }
    }
    // \\, \" and \{ are two characters that stand for no control; the
    // second one starts nothing. Anything else is read on as plain text.
    i += (kind == '\\' || kind == '"' || kind == '{') ? 2 : 1;
  }
  return false;
}

}  // namespace velto::i18n
