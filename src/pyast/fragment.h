#pragma once
// The parse of a Python fragment cut out of a template: an expression tag's
// text or an attribute value. White space before the expression and blank
// lines after it (what a tag laid out over several lines carries) are not
// part of the expression; every offset stays relative to the given text.
#include <cstddef>
#include <string_view>

#include "pyast/parser.h"

namespace velto::pyast {

// The stretch of a fragment that is parsed: [lead, tail). Bytes before
// `lead` are white space; bytes from `tail` on are white-space-only lines,
// starting at a line break.
struct FragmentBounds {
  std::size_t lead = 0;
  std::size_t tail = 0;
};
FragmentBounds fragment_bounds(std::string_view text);

ParseOutcome parse_fragment(std::string_view text);

}  // namespace velto::pyast
