// The module's two exception types and the setters that put attributes on a
// raised exception instance. Each returns false with the Python error of the
// failed assignment.
#pragma once

#include <Python.h>

#include <string>
#include <string_view>

#include "py/core/ref.h"

namespace velto::py {

// Borrowed; created on first use, once per process. nullptr with an error set
// only if the interpreter refuses to create the type.
PyObject* create_i18n_compile_error_type();
PyObject* create_template_format_error_type();

// A new instance of `type` with `message` as its single argument.
Ref new_exception(PyObject* type, std::string_view message);

bool set_exception_code(PyObject* exc, std::string_view code);
bool set_exception_attr_string(PyObject* exc, const char* name, std::string text);
bool set_exception_attr_none(PyObject* exc, const char* name);
// Consumes `diagnostic`.
bool set_exception_diagnostic(PyObject* exc, Ref diagnostic);

// Raises `exc` (sets it as the current error); always returns nullptr.
PyObject* raise(Ref exc);

// Raises `type` with `message` (a UTF-8 text); always returns nullptr.
PyObject* raise_message(PyObject* type, std::string_view message);

}  // namespace velto::py
