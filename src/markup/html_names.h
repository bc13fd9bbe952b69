#pragma once

#include <string_view>

namespace velto::markup {

// Same length and equal bytes after folding ASCII A-Z; other bytes exactly.
bool ascii_iequals(std::string_view a, std::string_view b);

namespace detail {
bool is_void_element_packed(std::string_view name);

// Bit (first letter - 'a') is set when a void name of that length starts
// with it; rejects most names before any folding.
inline constexpr unsigned kVoidInitials[7] = {
    0,
    0,
    (1u << ('b' - 'a')) | (1u << ('h' - 'a')),
    (1u << ('c' - 'a')) | (1u << ('i' - 'a')) | (1u << ('w' - 'a')),
    (1u << ('a' - 'a')) | (1u << ('b' - 'a')) | (1u << ('l' - 'a')) | (1u << ('m' - 'a')),
    (1u << ('e' - 'a')) | (1u << ('i' - 'a')) | (1u << ('p' - 'a')) | (1u << ('t' - 'a')),
    (1u << ('s' - 'a')),
};
}  // namespace detail

// The 14 HTML void elements, ignoring ASCII case. Names of 16 bytes or more
// never match. Inline because every tag of a page asks.
inline bool is_void_element(std::string_view name) {
  if (name.size() < 2 || name.size() > 6) return false;
  unsigned initial = static_cast<unsigned char>(name[0] | 0x20) - 'a';
  if (initial >= 26 || !(detail::kVoidInitials[name.size()] & (1u << initial))) return false;
  return detail::is_void_element_packed(name);
}

// Elements whose body is raw text: script, style, textarea, title.
bool is_raw_text_element(std::string_view name);

}  // namespace velto::markup
