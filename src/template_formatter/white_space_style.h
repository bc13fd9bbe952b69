// Whether a `style` attribute shows white space as written, read as a
// browser reads it: the attribute's character references decoded, then the
// declarations as CSS parses them (comments, strings, blocks and escapes;
// property names without ASCII case; an important declaration over a
// normal one, else the last valid one).
#pragma once

#include <string_view>

namespace velto::template_formatter {

// `value` is the attribute value as written, without its quotes. True when
// the `white-space` shorthand or its `white-space-collapse` longhand keeps
// spaces or line breaks (`pre`, `pre-wrap`, `pre-line`, `preserve`,
// `preserve-breaks`, `preserve-spaces`, `break-spaces`, in any form of the
// shorthand), or takes a value from a function (`var()` and the like) that
// cannot be seen here.
bool style_preserves_white_space(std::string_view value);

}  // namespace velto::template_formatter
