// The one-line text of a Python expression's layout-free comparable form:
// ranges, grouping parentheses and the way a literal was spelled do not
// count; values and shape do. Two trees give the same text exactly when the
// structural comparison of the Python front end finds them equal (and, for
// a t-string interpolation, its expression source is the same too, since
// that source is part of the runtime value).
#pragma once

#include <string>

#include "pyast/ast.h"

namespace velto::template_formatter {

std::string comparable_form_text(const pyast::Expr* expr);

}  // namespace velto::template_formatter
