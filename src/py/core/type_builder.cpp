#include "py/core/type_builder.h"

namespace velto::py {

PyObject* build_class(ClassSpec spec) {
  if (spec.doc) spec.slots.push_back({Py_tp_doc, const_cast<char*>(spec.doc)});
  spec.slots.push_back({0, nullptr});
  unsigned flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE;
  if (spec.subclassable) flags |= Py_TPFLAGS_BASETYPE;
  if (!spec.instantiable) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  PyType_Spec type_spec{spec.qualified_name, spec.basicsize, 0, flags, spec.slots.data()};
  return PyType_FromSpecWithBases(&type_spec, spec.base);
}

bool set_class_attr(PyObject* type, const char* name, PyObject* value) {
  // Immutable types refuse attribute assignment through setattr; write the
  // dict directly while the type is still being set up, then drop caches.
  PyObject* dict = reinterpret_cast<PyTypeObject*>(type)->tp_dict;
  if (PyDict_SetItemString(dict, name, value) < 0) return false;
  PyType_Modified(reinterpret_cast<PyTypeObject*>(type));
  return true;
}

}  // namespace velto::py
