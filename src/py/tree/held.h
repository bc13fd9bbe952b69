// Python objects of the syntax-tree records. An object either owns its
// record or reads one inside the tree another object owns, which it keeps
// alive. Records never change once in an object, so a getter hands out such
// a view instead of copying the subtree below it: walking a tree from Python
// costs one small object per step, whatever lies below.
#pragma once

#include <Python.h>

#include <new>
#include <type_traits>
#include <utility>

#include "py/core/ref.h"

namespace velto::py::tree {

struct HeldObject {
  PyObject_HEAD const void* value;  // the record
  Ref owner;                        // the object owning the record's tree; null when this one owns it
};

template <class T>
const T& held(PyObject* o) {
  return *static_cast<const T*>(reinterpret_cast<HeldObject*>(o)->value);
}

namespace detail {

inline Ref alloc_held(PyTypeObject* type) {
  allocfunc alloc = type->tp_alloc ? type->tp_alloc : PyType_GenericAlloc;
  Ref obj = Ref::steal(alloc(type, 0));
  if (!obj) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "failed to allocate an object");
    return obj;
  }
  auto* h = reinterpret_cast<HeldObject*>(obj.get());
  h->value = nullptr;
  new (&h->owner) Ref();
  return obj;
}

}  // namespace detail

// A new instance of `type` owning `value`.
template <class T>
Ref hold(PyTypeObject* type, T&& value) {
  Ref obj = detail::alloc_held(type);
  if (obj) reinterpret_cast<HeldObject*>(obj.get())->value = new std::decay_t<T>(std::forward<T>(value));
  return obj;
}

// A new instance of `type` reading `value`, which lies in the tree of the
// record object `within`.
template <class T>
Ref hold_view(PyTypeObject* type, const T& value, PyObject* within) {
  Ref obj = detail::alloc_held(type);
  if (!obj) return obj;
  auto* h = reinterpret_cast<HeldObject*>(obj.get());
  const Ref& outer = reinterpret_cast<HeldObject*>(within)->owner;
  h->owner = Ref::borrow(outer ? outer.get() : within);
  h->value = &value;
  return obj;
}

template <class T>
void held_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  auto* h = reinterpret_cast<HeldObject*>(self);
  if (!h->owner) delete static_cast<const T*>(h->value);
  h->owner.~Ref();
  type->tp_free(self);
  Py_DECREF(type);  // heap types: every instance holds a reference to its type
}

}  // namespace velto::py::tree
