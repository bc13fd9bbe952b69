#pragma once
// Debug rendering of a tree: the node kind first, then its fields, e.g.
// `Await { range: 0..7, value: Name { range: 6..7, id: "a" } }`.
#include <string>

#include "pyast/ast.h"

namespace velto::pyast {

std::string debug_dump(const Expr* e);

}  // namespace velto::pyast
