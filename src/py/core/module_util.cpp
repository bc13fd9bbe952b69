/*
 * Binds objects to module attributes and lists their names in `__all__`. The public functions
 * differ in where the name comes from, a C string or the object's own `__name__`, and all end in
 * `add_under`. That helper appends to the list first and sets the attribute second.
 */
#include "py/core/module_util.h"

#include "py/core/ref.h"

namespace velto::py {

namespace {

bool append_to_all(PyObject* module, PyObject* name) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    // Only a missing `__all__` is recovered from; another error from the lookup is passed on.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    // The module takes its own reference to this same list, so the append below is visible through
    // the module.
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
  }
  if (!PyList_Check(all.get())) {
    PyErr_SetString(PyExc_TypeError, "__all__ must be a list");
    return false;
  }
  return PyList_Append(all.get(), name) == 0;
}

bool add_under(PyObject* module, PyObject* name, PyObject* value) {
  if (!PyUnicode_Check(name)) {
    PyErr_SetString(PyExc_TypeError, "__name__ must be a str");
    return false;
  }
  // There is no duplicate check: a name added twice is listed twice, and the attribute holds the
  // later value.
  return append_to_all(module, name) && PyObject_SetAttr(module, name, value) == 0;
}

}  // namespace

bool add_to_module(PyObject* module, const char* name, PyObject* value) {
  Ref key = Ref::steal(PyUnicode_FromString(name));
  return key && add_under(module, key.get(), value);
}

bool add_function_object(PyObject* module, PyObject* function) {
  Ref name = Ref::steal(PyObject_GetAttrString(function, "__name__"));
  return name && add_under(module, name.get(), function);
}

bool add_submodule(PyObject* module, PyObject* submodule) {
  Ref name = Ref::steal(PyObject_GetAttrString(submodule, "__name__"));
  return name && add_under(module, name.get(), submodule);
}

}  // namespace velto::py
