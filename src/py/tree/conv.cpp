/*
 * Reads line and column pairs from Python, derives `!=` from `==`, and turns a TreeClassSpec into
 * the slot list that build_class takes. Tree classes reach build_class through build_tree_class,
 * so a slot rule set there holds across them.
 */
#include "py/tree/conv.h"

#include "py/core/type_builder.h"

namespace velto::py::tree {

bool is_instance(PyObject* obj, PyObject* type) {
  return PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(type));
}

// Takes a tuple, not a list. If the second item fails, out.line has already been written.
bool Conv<tp::LineCol>::from(PyObject* o, tp::LineCol& out) {
  if (!PyTuple_Check(o)) return cannot_convert(o, "tuple");
  if (PyTuple_GET_SIZE(o) != 2) {
    PyErr_Format(PyExc_ValueError, "expected a tuple of length 2, got one of length %zd", PyTuple_GET_SIZE(o));
    return false;
  }
  return to_u64(PyTuple_GET_ITEM(o, 0), out.line) && to_u64(PyTuple_GET_ITEM(o, 1), out.column);
}

// `==` may return an object that is not a bool, or raise, so its truth is tested and -1 is passed
// on as an error.
PyObject* negate_full_eq(PyObject* a, PyObject* b) {
  Ref eq = Ref::steal(PyObject_RichCompare(a, b, Py_EQ));
  if (!eq) return nullptr;
  int truth = PyObject_IsTrue(eq.get());
  if (truth < 0) return nullptr;
  return bool_of(!truth).release();
}

PyObject* build_tree_class(TreeClassSpec spec) {
  ClassSpec cs;
  cs.qualified_name = spec.qualified_name;
  cs.doc = spec.doc;
  cs.basicsize = spec.basicsize;
  cs.subclassable = spec.subclassable;
  cs.instantiable = spec.tp_new != nullptr;
  cs.base = spec.base;
  if (spec.tp_new) cs.slots.push_back({Py_tp_new, reinterpret_cast<void*>(spec.tp_new)});
  if (spec.getset) cs.slots.push_back({Py_tp_getset, spec.getset});
  if (spec.repr) cs.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(spec.repr)});
  if (spec.dealloc) cs.slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(spec.dealloc)});
  if (spec.methods) cs.slots.push_back({Py_tp_methods, spec.methods});
  if (spec.richcompare) {
    cs.slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(spec.richcompare)});
    // Objects equal by value must not hash by identity, so hashing is turned off along with the
    // comparison.
    cs.slots.push_back({Py_tp_hash, reinterpret_cast<void*>(&PyObject_HashNotImplemented)});
  }
  for (const auto& slot : spec.extra_slots) cs.slots.push_back(slot);
  return build_class(std::move(cs));
}

}  // namespace velto::py::tree
