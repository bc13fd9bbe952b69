// Creating the module's classes: full name "builtins.<Name>", the docstring
// slot "<signature>\n--\n\n<doc>" (or the doc alone), instances holding one
// native value, subclassing refused unless asked for.
#pragma once

#include <Python.h>

#include <vector>

#include "py/core/ref.h"

namespace velto::py {

struct ClassSpec {
  const char* qualified_name;  // "builtins.Token"; must be a string literal
  const char* doc;             // docstring slot, may be nullptr
  int basicsize = 0;
  bool subclassable = false;
  bool instantiable = true;  // false: calling the class raises TypeError
  PyObject* base = nullptr;  // borrowed; nullptr means object
  std::vector<PyType_Slot> slots;
};

// A new reference to the type, or nullptr with an error set.
PyObject* build_class(ClassSpec spec);

// A fast-call method as the PyCFunction that a method table stores.
template <auto F>
PyCFunction as_pycfunction() {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(F));
}

// Sets a class attribute after creation (types refuse setattr once immutable).
bool set_class_attr(PyObject* type, const char* name, PyObject* value);

}  // namespace velto::py
