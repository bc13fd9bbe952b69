// HtmlAttrKind: a simple enumeration whose four members are class
// attributes; the `kind` getter gives new, equal objects.
#include <string>

#include "py/core/once_cell.h"
#include "py/core/registry.h"
#include "py/core/type_builder.h"
#include "py/tree/conv.h"

namespace velto::py::tree {

namespace {

// Serves as both repr() and str(), through extra_slots below.
PyObject* kind_repr(PyObject* self) {
  return guarded(
      [&] {
        std::string text = "HtmlAttrKind::";
        text += tp::html_attr_kind_name(held<tp::HtmlAttrKind>(self));
        return str_of(text).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* kind_int(PyObject* self) { return PyLong_FromLong(static_cast<long>(held<tp::HtmlAttrKind>(self))); }

// Value equality is needed because separate objects can stand for one member. Ordering operators
// and foreign types give NotImplemented, so the interpreter tries the other operand, and `!=`
// comes back here as `==` through negate_full_eq.
PyObject* kind_richcompare(PyObject* self, PyObject* other, int op) {
  if (op == Py_NE) return negate_full_eq(self, other);
  if (op != Py_EQ) Py_RETURN_NOTIMPLEMENTED;
  if (!is_instance(other, html_attr_kind_type())) Py_RETURN_NOTIMPLEMENTED;
  return bool_of(held<tp::HtmlAttrKind>(self) == held<tp::HtmlAttrKind>(other)).release();
}

OnceObject kind_cell;

// With no tp_new set, Python code cannot call the class; the members are made here by hold().
// Setting richcompare also makes them unhashable, by way of build_tree_class.
PyObject* build_kind_class() {
  TreeClassSpec spec;
  spec.qualified_name = "builtins.HtmlAttrKind";
  spec.doc = "The kind of HTML attribute, determining how it should be processed";
  spec.basicsize = static_cast<int>(sizeof(HeldObject));
  spec.repr = &kind_repr;
  spec.richcompare = &kind_richcompare;
  holds<tp::HtmlAttrKind>(spec);
  spec.extra_slots = {{Py_tp_str, reinterpret_cast<void*>(&kind_repr)},
                      {Py_nb_int, reinterpret_cast<void*>(&kind_int)}};
  Ref type = Ref::steal(build_tree_class(std::move(spec)));
  if (!type) return nullptr;
  constexpr tp::HtmlAttrKind kMembers[] = {tp::HtmlAttrKind::Static, tp::HtmlAttrKind::Expression,
                                           tp::HtmlAttrKind::Template, tp::HtmlAttrKind::Meta};
  for (auto member : kMembers) {
    // A member needs the finished type, so that is built first. It is taken from the local `type`,
    // since html_attr_kind_type() would re-enter the cell that is still running this builder.
    Ref obj = hold(reinterpret_cast<PyTypeObject*>(type.get()), tp::HtmlAttrKind(member));
    std::string name(tp::html_attr_kind_name(member));
    if (!obj || !set_class_attr(type.get(), name.c_str(), obj.get())) return nullptr;
  }
  return type.release();
}

}  // namespace

PyObject* html_attr_kind_type() { return kind_cell.get(&build_kind_class); }

// `out` is written only after the type check, so a failed conversion leaves it as it was.
bool Conv<tp::HtmlAttrKind>::from(PyObject* o, tp::HtmlAttrKind& out) {
  PyObject* type = html_attr_kind_type();
  if (!type) return false;
  if (!is_instance(o, type)) return cannot_convert(o, "HtmlAttrKind");
  out = held<tp::HtmlAttrKind>(o);
  return true;
}

// The second parameter is ignored: a kind is copied out, so it does not keep the tree alive.
Ref Conv<tp::HtmlAttrKind>::to(tp::HtmlAttrKind v, PyObject*) {
  PyObject* type = html_attr_kind_type();
  if (!type) return Ref();
  return hold(reinterpret_cast<PyTypeObject*>(type), tp::HtmlAttrKind(v));
}

VELTO_PY_REGISTER(register_class({"HtmlAttrKind", &html_attr_kind_type}));

}  // namespace velto::py::tree
