// Adding names to a module: every name also goes to the module's __all__,
// in the order added.
#pragma once

#include <Python.h>

namespace velto::py {

// Adds `value` (borrowed) under `name`.
bool add_to_module(PyObject* module, const char* name, PyObject* value);
// Adds a function object under its own __name__ (which must be a str).
bool add_function_object(PyObject* module, PyObject* function);
// Adds a submodule under its __name__.
bool add_submodule(PyObject* module, PyObject* submodule);

}  // namespace velto::py
