// The Python classes of the template syntax tree, for other bindings:
// type objects (created once), moving records into new objects, and copying
// records out of objects. Every function that returns a Ref returns null with
// a Python error set on failure; every bool false likewise.
#pragma once

#include <Python.h>

#include "py/core/ref.h"
#include "template_parser/ast.h"

namespace velto::py::tree {

namespace tp = velto::template_parser;

// Borrowed type objects.
PyObject* token_type();
PyObject* comment_type();
PyObject* text_type();
PyObject* expr_type();
PyObject* html_attr_kind_type();
PyObject* html_attr_type();
PyObject* fill_data_pattern_type();
PyObject* fill_data_field_type();
PyObject* html_start_tag_type();
PyObject* html_end_tag_type();
PyObject* static_named_slot_type();
PyObject* template_type();
PyObject* template_element_type();
PyObject* node_type();
PyObject* tag_rules_type();
PyObject* parse_diagnostic_type();

// Moves a parsed template into a new Python Template (no copy).
Ref template_into_py(tp::Template&& value);
Ref parse_diagnostic_into_py(tp::ParseDiagnostic&& value);

// Read access without a copy to an instance of Template (or a subclass);
// nullptr with a TypeError naming no argument (wrap it in convert_arg) for
// other objects.
const tp::Template* template_ref(PyObject* obj);
bool tag_rules_from_py(PyObject* obj, tp::TagRules& out);

}  // namespace velto::py::tree
