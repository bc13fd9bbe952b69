#pragma once
// The comparable form of an expression as one line of text: kinds,
// operators, names, decoded string values, normalized numbers and f-string
// structure, without positions, quotes, prefixes or grouping parentheses.
// Two trees give the same text exactly when structurally_equal holds.
#include <string>

#include "pyast/ast.h"

namespace velto::pyast {

std::string comparable_form(const Expr* e);

}  // namespace velto::pyast
