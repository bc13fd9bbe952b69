#include "i18n/runtime/value_checks.h"

namespace velto::i18n::runtime {

bool contains_paragraph_boundary(std::string_view text) {
  // U+0085 is C2 85 and U+2029 is E2 80 A9 in UTF-8; the rest are bytes.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = s[i];
    if (b == 0x0A || b == 0x0D || b == 0x1C || b == 0x1D || b == 0x1E) return true;
    if (b == 0xC2 && i + 1 < n && s[i + 1] == 0x85) return true;
    if (b == 0xE2 && i + 2 < n && s[i + 1] == 0x80 && s[i + 2] == 0xA9) return true;
  }
  return false;
}

}  // namespace velto::i18n::runtime
