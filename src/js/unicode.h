#pragma once
// Character classes of the JavaScript lexical grammar and small UTF-8 helpers.
#include <cstdint>
#include <string_view>

namespace velto::js {

bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);
bool is_js_space(char32_t c);  // WhiteSpace, not line terminators
inline bool is_line_terminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

bool is_valid_utf8(std::string_view s);

}  // namespace velto::js
