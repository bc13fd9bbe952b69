// The Python module that compile_template returns: one function,
// generate_template(), that builds and returns the emitted item list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "template_parser/lang/host_value.h"

namespace velto::template_parser::lang {

// CPython refuses a statement whose brackets nest deeper than this.
inline constexpr std::size_t kPythonMaxBrackets = 200;
// A module that would pass that limit moves every body list nested deeper
// than this into a local function of its own, called where the list stood.
inline constexpr std::size_t kPythonBodyFunctionDepth = 150;

// "def generate_template():\n    body = [...]\n    return body\n". When the
// list nests more than kPythonMaxBrackets brackets deep, the deep bodies are
// defined first as local functions (`_body_1`, `_body_2`, ...), innermost
// first; each is called where its list stood, so the runtime constructors
// run in the same order as in the single-expression form.
std::string python_module(std::vector<HostValue> items);

}  // namespace velto::template_parser::lang
