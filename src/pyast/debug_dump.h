#pragma once
// Debug rendering of a tree: the node kind first, then its fields, e.g.
// `Await { range: 0..7, value: Name { range: 6..7, id: "a" } }`.
#include <string>

#include "pyast/ast.h"

namespace velto::pyast {

// With `shift` (the length of a wrapper's prefix) the ranges are reduced by
// it, down to 0 at most, so that they count in the text inside the wrapper.
std::string debug_dump(const Expr* e, std::uint32_t shift = 0);

}  // namespace velto::pyast
