#pragma once

#include <array>
#include <string_view>

#include "text/ascii.h"

namespace velto::markup {

// The HTML void elements, the one table that templates, markup and the
// Python constants share.
inline constexpr std::array<std::string_view, 14> kHtmlVoidElements = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"};

namespace detail {

// The void names of each length (2 to 6), so a lookup compares with at most
// four of them.
constexpr std::size_t kMaxVoidsPerLength = 4;
struct VoidsOfLength {
  std::array<std::string_view, kMaxVoidsPerLength> names{};
  std::size_t count = 0;
  unsigned initials = 0;  // bit (first letter - 'a'): rejects most names before any comparison
};
constexpr std::array<VoidsOfLength, 7> voids_by_length() {
  std::array<VoidsOfLength, 7> table{};
  for (std::string_view n : kHtmlVoidElements) {
    VoidsOfLength& row = table[n.size()];
    row.names[row.count++] = n;
    row.initials |= 1u << (n[0] - 'a');
  }
  return table;
}
inline constexpr std::array<VoidsOfLength, 7> kVoidsByLength = voids_by_length();

bool is_raw_text_name(std::string_view name);

}  // namespace detail

// The HTML void elements, ignoring ASCII case (`<BR>` is void too). Inline because every tag of a page asks.
inline bool is_void_element(std::string_view name) {
  if (name.size() < 2 || name.size() > 6) return false;
  const detail::VoidsOfLength& row = detail::kVoidsByLength[name.size()];
  const unsigned initial = static_cast<unsigned char>(name[0] | 0x20) - 'a';
  if (initial >= 26 || !(row.initials & (1u << initial))) return false;
  for (std::size_t i = 0; i < row.count; ++i) {
    if (ascii::iequals(row.names[i], name)) return true;
  }
  return false;
}

// Elements whose body is raw text: script, style, textarea, title. Most
// names fail on length or first letter before the lookup.
inline bool is_raw_text_element(std::string_view name) {
  if (name.size() < 5 || name.size() > 8) return false;
  const char initial = static_cast<char>(name[0] | 0x20);
  return (initial == 's' || initial == 't') && detail::is_raw_text_name(name);
}

}  // namespace velto::markup
