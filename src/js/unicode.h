#pragma once
// Character classes of the JavaScript lexical grammar and small UTF-8 helpers.
#include <cstdint>
#include <string_view>

namespace velto::js {

bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);
bool is_js_space(char32_t c);  // WhiteSpace, not line terminators
inline bool is_line_terminator(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// Decodes one UTF-8 character at `pos`; returns its length, or 0 when the
// bytes are not well-formed UTF-8 (lone surrogates included).
int decode_utf8(std::string_view s, std::size_t pos, char32_t& out);

bool is_valid_utf8(std::string_view s);

}  // namespace velto::js
