// A contract projection as a compact string of bytes, so that it can be held
// long after its tree is freed and compared later: two projections encode to
// the same bytes exactly when they are equal. What equality ignores (the
// white space a Structural gap stood for) is left out; every string is
// length-prefixed and every alternative and optional field tagged, so no two
// unequal projections meet.
#pragma once

#include <string>

#include "template_formatter/projection.h"

namespace velto::template_formatter {

// Walks the projection with an explicit stack, whatever its depth. Throws
// nothing but std::bad_alloc.
std::string encode_projection(const DocumentProjection& document);

}  // namespace velto::template_formatter
