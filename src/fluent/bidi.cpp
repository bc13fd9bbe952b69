#include "fluent/bidi.h"

#include <cstdint>
#include <cstring>

namespace velto::fluent {

bool is_bidi_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::optional<std::size_t> find_bidi_control(std::string_view text) {
  // Every control of the set is encoded as D8 9C (U+061C) or E2 80 8E/8F,
  // E2 80 AA..AE, E2 81 A6..A9, so a byte scan suffices.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    // ASCII holds none of them: skip it eight bytes at a time.
    std::uint64_t word;
    while (i + sizeof word <= n) {
      std::memcpy(&word, s + i, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += sizeof word;
    }
    if (i >= n) break;
    const unsigned char b = s[i];
    if (b == 0xD8) {
      if (i + 1 < n && s[i + 1] == 0x9C) return i;
    } else if (b == 0xE2 && i + 2 < n) {
      const unsigned char b1 = s[i + 1], b2 = s[i + 2];
      if (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE))) return i;
      if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return i;
    }
  }
  return std::nullopt;
}

bool contains_bidi_control(std::string_view text) { return find_bidi_control(text).has_value(); }

}  // namespace velto::fluent
