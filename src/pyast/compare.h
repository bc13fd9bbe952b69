#pragma once
// Layout-free comparison of expression trees: ranges, grouping parentheses
// and the way literals were written do not count, values and shape do.
#include "pyast/ast.h"

namespace velto::pyast {

bool structurally_equal(const Expr* a, const Expr* b);

}  // namespace velto::pyast
