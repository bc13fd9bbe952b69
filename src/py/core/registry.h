// Binding files register their Python functions and classes here, from
// static initializers; the module body then adds them in its fixed order.
// A real binding replaces the frame's placeholder of the same name.
#pragma once

#include <Python.h>

#include <string_view>

namespace velto::py {

struct FunctionBinding {
  const char* name;
  const char* doc;  // "<signature>\n--\n\n<docstring>"
  // Exactly one of the two: vector call with keywords, or no arguments.
  PyObject* (*fast)(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) = nullptr;
  PyObject* (*noargs)(PyObject* self, PyObject* unused) = nullptr;
  bool placeholder = false;
};

struct ClassBinding {
  const char* name;
  PyObject* (*type_object)();  // borrowed, created once; nullptr with an error set on failure
  bool placeholder = false;
};

bool register_function(const FunctionBinding& binding);
bool register_class(const ClassBinding& binding);

const FunctionBinding* find_function(std::string_view name);
const ClassBinding* find_class(std::string_view name);

}  // namespace velto::py

#define VELTO_PY_CONCAT_(a, b) a##b
#define VELTO_PY_CONCAT(a, b) VELTO_PY_CONCAT_(a, b)
// Registers a binding at load time: VELTO_PY_REGISTER(register_function({...}));
#define VELTO_PY_REGISTER(call) \
  [[maybe_unused]] static const bool VELTO_PY_CONCAT(velto_registered_, __LINE__) = ::velto::py::call
