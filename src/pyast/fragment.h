#pragma once
// The parse of a Python fragment cut out of a template: an expression tag's
// text or an attribute value. White space before the expression and blank
// lines after it (what a tag laid out over several lines carries) are not
// part of the expression; every offset stays relative to the given text.
#include <string_view>

#include "pyast/parser.h"

namespace velto::pyast {

ParseOutcome parse_fragment(std::string_view text);

}  // namespace velto::pyast
