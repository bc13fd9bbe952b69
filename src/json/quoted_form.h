#pragma once

#include <string>
#include <string_view>

namespace velto::json {

// The quoted form of a caller's text in messages: between double quotes,
// `"` and `\` escaped, NUL/tab/CR/LF as \0 \t \r \n, and every character
// that is not printable (Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs other than U+0020)
// or that extends a grapheme as \u{hex}. The text must be valid UTF-8;
// a byte that does not start a valid sequence is shown as \u{fffd}.
std::string quoted_form(std::string_view text);
void append_quoted_form(std::string& out, std::string_view text);

}  // namespace velto::json
