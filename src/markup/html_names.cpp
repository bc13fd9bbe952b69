#include "markup/html_names.h"

#include <array>

namespace velto::markup {
namespace {

constexpr char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

constexpr std::array<std::string_view, 14> kVoidNames = {
    "area", "base", "br",   "col",   "embed",  "hr",    "img",
    "input", "link", "meta", "param", "source", "track", "wbr"};

constexpr std::array<std::string_view, 4> kRawTextNames = {"script", "style", "textarea", "title"};

template <std::size_t N>
bool folded_member(std::string_view name, const std::array<std::string_view, N>& table) {
  if (name.size() >= 16) return false;
  for (std::string_view candidate : table) {
    if (ascii_iequals(name, candidate)) return true;
  }
  return false;
}

}  // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool is_void_element(std::string_view name) { return folded_member(name, kVoidNames); }

bool is_raw_text_element(std::string_view name) { return folded_member(name, kRawTextNames); }

}  // namespace velto::markup
