// Name tables of the template language, shared by the parser, the compiler,
// the HTML functions and the Python constants (one table each).
#pragma once

#include <array>
#include <string_view>

#include "text/ascii.h"

namespace velto::template_parser {

inline constexpr std::array<std::string_view, 14> kHtmlVoidElements = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"};

inline constexpr std::array<std::string_view, 8> kReservedTagNames = {
    "c-if", "c-elif", "c-else", "c-for", "c-empty", "c-raw", "c-fill", "c-slot"};

inline constexpr std::array<std::string_view, 10> kDirectiveNames = {
    "c-if", "c-elif", "c-else", "c-for", "c-empty", "c-bind", "#c-key", "#c-ignore", "$c-props", "c-$c-props"};

struct StructuralTagAttributes {
  std::string_view tag;
  std::array<std::string_view, 10> names;
  std::size_t count;
};

inline constexpr std::array<StructuralTagAttributes, 8> kStructuralTagAttributeNames = {{
    {"c-if", {"cond"}, 1},
    {"c-elif", {"cond"}, 1},
    {"c-else", {}, 0},
    {"c-for", {"each"}, 1},
    {"c-empty", {}, 0},
    {"c-raw", {}, 0},
    {"c-fill", {"name", "c-name", "data", "fallback", "c-bind"}, 5},
    {"c-slot", {"name", "c-name", "required", "c-required", "c-bind", "c-if", "c-elif", "c-else", "c-for", "c-empty"}, 10},
}};

template <std::size_t N>
constexpr bool contains(const std::array<std::string_view, N>& table, std::string_view name) {
  for (auto entry : table) {
    if (entry == name) return true;
  }
  return false;
}

// HTML names ignore ASCII case: `<BR>` is void too.
constexpr bool is_void_element(std::string_view name) {
  if (name.size() < 2 || name.size() > 6) return false;
  for (std::string_view v : kHtmlVoidElements) {
    if (ascii::iequals(name, v)) return true;
  }
  return false;
}

}  // namespace velto::template_parser
