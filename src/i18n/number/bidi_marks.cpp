#include "i18n/number/bidi_marks.h"

namespace velto::i18n::number {

std::string strip_bidi_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    // U+200E and U+200F are E2 80 8E / E2 80 8F; U+061C is D8 9C.
    if (rest.size() >= 3 && rest[0] == '\xe2' && rest[1] == '\x80' && (rest[2] == '\x8e' || rest[2] == '\x8f')) {
      i += 3;
    } else if (rest.size() >= 2 && rest[0] == '\xd8' && rest[1] == '\x9c') {
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace velto::i18n::number
