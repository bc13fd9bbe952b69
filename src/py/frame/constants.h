#pragma once

#include <Python.h>

namespace velto::py {

// HTML_VOID_ELEMENTS, RESERVED_TAG_NAMES, VELTO_DIRECTIVE_NAMES and
// STRUCTURAL_TAG_ATTRIBUTE_NAMES, built from the parser's own tables.
bool add_parser_constants(PyObject* template_parser);

}  // namespace velto::py
