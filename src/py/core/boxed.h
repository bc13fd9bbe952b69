// Python objects that hold one native value by value.
#pragma once

#include <Python.h>

#include <new>
#include <utility>

#include "py/core/ref.h"

namespace velto::py {

template <class T>
struct Boxed {
  PyObject_HEAD T value;
};

template <class T>
T& unbox(PyObject* o) {
  return reinterpret_cast<Boxed<T>*>(o)->value;
}

// Allocates an instance of `type` and makes its T from `args` in place
// (for values that cannot move).
template <class T, class... Args>
Ref box_in_place(PyTypeObject* type, Args&&... args) {
  allocfunc alloc = type->tp_alloc ? type->tp_alloc : PyType_GenericAlloc;
  Ref obj = Ref::steal(alloc(type, 0));
  if (!obj) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "failed to allocate an object");
    return obj;
  }
  new (&unbox<T>(obj.get())) T(std::forward<Args>(args)...);
  return obj;
}

// Allocates an instance of `type` and moves `value` into it.
template <class T>
Ref box(PyTypeObject* type, T&& value) {
  return box_in_place<std::decay_t<T>>(type, std::forward<T>(value));
}

template <class T>
void boxed_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  unbox<T>(self).~T();
  type->tp_free(self);
  Py_DECREF(type);  // heap types: every instance holds a reference to its type
}

}  // namespace velto::py
