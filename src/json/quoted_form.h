#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/excerpt.h"

namespace velto::json {

// The quoted form of a caller's text in messages: between double quotes,
// `"` and `\` escaped, NUL/tab/CR/LF as \0 \t \r \n, and every character
// that is not printable (Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs other than U+0020)
// or that extends a grapheme as \u{hex}. The text must be valid UTF-8;
// a byte that does not start a valid sequence is shown as \u{fffd}.
std::string quoted_form(std::string_view text);
void append_quoted_form(std::string& out, std::string_view text);

// Messages quote at most kExcerptChars characters of a caller's text, line
// breaks escaped, so the quote is one short line.
using velto::kExcerptChars;

// The quoted form of the first kExcerptChars characters of `text`,
// followed by "..." when anything was left out.
std::string quoted_excerpt(std::string_view text);
void append_quoted_excerpt(std::string& out, std::string_view text);

// A caller's name or id in a message: the text itself when it is short and
// every character of it prints as itself, else its quoted excerpt (so line
// breaks and other control characters never reach a message raw).
std::string shown_name(std::string_view text);

}  // namespace velto::json
