#pragma once

#include <string_view>

namespace velto::markup {

// Same length and equal bytes after folding ASCII A-Z; other bytes exactly.
bool ascii_iequals(std::string_view a, std::string_view b);

// The 14 HTML void elements, ignoring ASCII case. Names of 16 bytes or more
// never match.
bool is_void_element(std::string_view name);

// Elements whose body is raw text: script, style, textarea, title.
bool is_raw_text_element(std::string_view name);

}  // namespace velto::markup
