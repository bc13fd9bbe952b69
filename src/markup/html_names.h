#pragma once

#include <array>
#include <string_view>

#include "template_parser/tag_names.h"
#include "text/ascii.h"

namespace velto::markup {

namespace detail {

// Bit (first letter - 'a') is set when a void name of that length starts
// with it; rejects most names before any comparison.
constexpr std::array<unsigned, 7> void_initials() {
  std::array<unsigned, 7> bits{};
  for (std::string_view n : template_parser::kHtmlVoidElements) bits[n.size()] |= 1u << (n[0] - 'a');
  return bits;
}
inline constexpr std::array<unsigned, 7> kVoidInitials = void_initials();

}  // namespace detail

// The HTML void elements (the language's one shared table), ignoring ASCII
// case. Inline because every tag of a page asks.
inline bool is_void_element(std::string_view name) {
  if (name.size() < 2 || name.size() > 6) return false;
  unsigned initial = static_cast<unsigned char>(name[0] | 0x20) - 'a';
  if (initial >= 26 || !(detail::kVoidInitials[name.size()] & (1u << initial))) return false;
  for (std::string_view v : template_parser::kHtmlVoidElements) {
    if (ascii::iequals(v, name)) return true;
  }
  return false;
}

// Elements whose body is raw text: script, style, textarea, title.
bool is_raw_text_element(std::string_view name);

}  // namespace velto::markup
