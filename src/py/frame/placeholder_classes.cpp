// The classes of subsystems that are not built yet: real names, signatures
// and docstrings, but a constructor that raises NotImplementedError. A
// binding file that registers the real class replaces them.
#include "py/core/once_cell.h"
#include "py/core/registry.h"
#include "py/core/type_builder.h"

namespace velto::py {

namespace {

// One constructor serves several classes by reading the name from the type being called.
// PyType_GetName returns a new reference, hence the DECREF; if it fails, its own exception stays
// set, so null is returned with an error either way.
PyObject* not_implemented_new(PyTypeObject* type, PyObject*, PyObject*) {
  PyObject* name = PyType_GetName(type);
  if (name) {
    PyErr_Format(PyExc_NotImplementedError, "%U is not implemented yet", name);
    Py_DECREF(name);
  }
  return nullptr;
}

// The size of a bare PyObject is enough, as the class has no fields of its own. A constructible
// class gets the raising tp_new; the others get no tp_new slot.
PyObject* build_placeholder(const char* qualified_name, const char* doc, bool constructible) {
  ClassSpec spec{qualified_name, doc, static_cast<int>(sizeof(PyObject)), false, constructible, nullptr, {}};
  if (constructible) spec.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&not_implemented_new)});
  return build_class(std::move(spec));
}

OnceObject text_catalog_cell, catalog_compiler_cell, compiled_catalog_cell, plan_cell;

PyObject* text_catalog_type() {
  return text_catalog_cell.get([] {
    return build_placeholder("builtins.TextCatalog",
                             "TextCatalog(locale, source, origin)\n--\n\n"
                             "A checked expression-free source unit kept for compatibility.",
                             true);
  });
}

PyObject* catalog_compiler_type() {
  return catalog_compiler_cell.get([] {
    return build_placeholder("builtins.CatalogCompiler",
                             "CatalogCompiler()\n--\n\nStateful parser cache for one complete project catalog graph.",
                             true);
  });
}

// Passes false, as _EmbeddedFormatPlan does, so the docstring carries no call signature.
PyObject* compiled_catalog_type() {
  return compiled_catalog_cell.get([] {
    return build_placeholder("builtins.CompiledCatalog", "Immutable checked project catalog and runtime.", false);
  });
}

PyObject* embedded_format_plan_type() {
  return plan_cell.get([] {
    return build_placeholder("builtins._EmbeddedFormatPlan",
                             "Opaque source-bound handle used to finish an embedded-formatting pass.", false);
  });
}

}  // namespace

// These names must match the ones module.cpp lists for i18n and template_formatter, or add_classes
// raises SystemError. The third value, true, is left out where the syntax-tree classes register.
VELTO_PY_REGISTER(register_class({"TextCatalog", &text_catalog_type, true}));
VELTO_PY_REGISTER(register_class({"CatalogCompiler", &catalog_compiler_type, true}));
VELTO_PY_REGISTER(register_class({"CompiledCatalog", &compiled_catalog_type, true}));
VELTO_PY_REGISTER(register_class({"_EmbeddedFormatPlan", &embedded_format_plan_type, true}));

}  // namespace velto::py
