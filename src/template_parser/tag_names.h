// Name tables of the template language, shared by the parser, the compiler
// and the Python constants (one table each). HTML's own names are in
// markup/html_names.h.
#pragma once

#include <array>
#include <string_view>

#include "markup/html_names.h"

namespace velto::template_parser {

// Fixed compile-time tables of tag and attribute names, with one exact, case-sensitive lookup over
// them. Five names, such as "c-if", are in both the tag and the directive table, so a match tells
// nothing about which of the two a name was used as.
inline constexpr std::array<std::string_view, 8> kReservedTagNames = {"c-if",    "c-elif", "c-else", "c-for",
                                                                      "c-empty", "c-raw",  "c-fill", "c-slot"};

inline constexpr std::array<std::string_view, 10> kDirectiveNames = {
    "c-if", "c-elif", "c-else", "c-for", "c-empty", "c-bind", "#c-key", "#c-ignore", "$c-props", "c-$c-props"};

struct StructuralTagAttributes {
  std::string_view tag;
  std::array<std::string_view, 10> names;
  // How many leading entries of `names` are filled: 1 for "c-if", whose other nine are empty
  // views. Stop there, as `contains` over the whole array would match an empty name.
  std::size_t count;
};

// Each count is written by hand, so change it together with its names. "c-slot" fills all ten
// places; an eleventh name needs a larger array.
inline constexpr std::array<StructuralTagAttributes, 8> kStructuralTagAttributeNames = {{
    {"c-if", {"cond"}, 1},
    {"c-elif", {"cond"}, 1},
    {"c-else", {}, 0},
    {"c-for", {"each"}, 1},
    {"c-empty", {}, 0},
    {"c-raw", {}, 0},
    {"c-fill", {"name", "c-name", "data", "fallback", "c-bind"}, 5},
    {"c-slot",
     {"name", "c-name", "required", "c-required", "c-bind", "c-if", "c-elif", "c-else", "c-for", "c-empty"},
     10},
}};

template <std::size_t N>
constexpr bool contains(const std::array<std::string_view, N>& table, std::string_view name) {
  for (auto entry : table) {
    if (entry == name) return true;
  }
  return false;
}

using markup::is_void_element;

}  // namespace velto::template_parser
