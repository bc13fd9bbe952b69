// The projection of one Python fragment of a template (an expression tag's
// text, an expression-kind attribute value, a wrapped c-for clause): its
// comparable form, and each comment pinned to the code tokens around it, so
// a comment may move with its line's white space but not elsewhere in the
// code.
#pragma once

#include <string_view>

#include "template_formatter/projection.h"

namespace velto::template_formatter {

// `label` names the fragment's place: "template expression", "attribute
// expression" or "c-for clause". Fails with PythonProjectionFailed when the
// fragment does not parse, naming the parser's message and byte range.
ProjectionResult<PythonValue> project_python_expression(std::string_view fragment, std::string_view label);

}  // namespace velto::template_formatter
