// Putting a script or style body into the form a provider sees, and the
// checks that make moving it left and right safe: no token may span a line
// break, and nothing whose meaning depends on standing at the very start of
// the text may open it.
#pragma once

#include <string>
#include <string_view>

#include "template_formatter/plan.h"

namespace velto::template_formatter {

// LF line breaks, outer blank lines dropped, the common indentation of the
// non-blank lines removed; never ends with a line break.
std::string reframe_embedded_body(std::string_view text);

// True to refuse: a string, template literal, comment or escape of the
// language runs across a line break. Only JavaScript and Css are scanned.
bool scan_embedded_body(std::string_view text, EmbeddedLanguage language);

// True to refuse: a byte order mark, "#!" (JavaScript) or "@charset" (Css,
// any case) at the start of the text.
bool starts_with_language_sentinel(std::string_view text, EmbeddedLanguage language);

}  // namespace velto::template_formatter
