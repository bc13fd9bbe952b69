#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "markup/html_names.h"
#include "text/ascii.h"

namespace velto::markup {

// First `c` at or after `from`, or npos.
inline std::size_t find_char(std::string_view s, char c, std::size_t from) {
  if (from >= s.size()) return std::string_view::npos;
  const void* hit = std::memchr(s.data() + from, c, s.size() - from);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) : std::string_view::npos;
}

// `at` must not exceed s.size().
inline bool starts_with_at(std::string_view s, std::size_t at, std::string_view prefix) {
  return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// White space between names and attributes; form feed is not among it.
inline bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The `<` of the end tag that closes the raw-text element `name` whose body
// starts at `from` (name matched ignoring ASCII case), or npos.
inline std::size_t find_raw_text_close(std::string_view s, std::size_t from, std::string_view name) {
  std::size_t at = from;
  while ((at = find_char(s, '<', at)) != std::string_view::npos) {
    std::size_t after = at + 2 + name.size();
    if (after <= s.size() && s[at + 1] == '/' && ascii::iequals(s.substr(at + 2, name.size()), name) &&
        (after == s.size() || is_html_space(s[after]) || s[after] == '/' || s[after] == '>')) {
      return at;
    }
    ++at;
  }
  return std::string_view::npos;
}

}  // namespace velto::markup
