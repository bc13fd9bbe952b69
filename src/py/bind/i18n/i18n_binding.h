// Shared pieces of the i18n classes: raising an I18nError as
// I18nCompileError, boxing a borrowable native value, and the
// CompiledCatalog type that CatalogCompiler.compile instantiates.
#pragma once

#include <Python.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "i18n/error/i18n_error.h"
#include "i18n/runtime/catalog_state.h"
#include "py/core/receiver.h"
#include "py/core/ref.h"

namespace velto::py {

// Raises the error as velto_core.i18n.I18nCompileError with `code` and
// `diagnostic_json`; always returns nullptr.
PyObject* raise_i18n_compile_error(i18n::I18nError error);

// An optional str argument: absent or None gives nullopt. The view lives
// as long as the argument.
bool to_opt_str_view(PyObject* o, std::optional<std::string_view>& out);

// A fast-call method as the PyCFunction that a method table stores.
template <auto F>
PyCFunction as_pycfunction() {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(F));
}

// A new instance of `type` holding `value` behind a borrow counter.
template <class T>
Ref box_borrowable(PyTypeObject* type, T&& value) {
  allocfunc alloc = type->tp_alloc ? type->tp_alloc : PyType_GenericAlloc;
  Ref obj = Ref::steal(alloc(type, 0));
  if (!obj) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "failed to allocate an object");
    return obj;
  }
  new (&unbox<Borrowable<std::decay_t<T>>>(obj.get())) Borrowable<std::decay_t<T>>(std::forward<T>(value));
  return obj;
}

// What a CompiledCatalog holds: the state loaded from its compile, which
// never changes; the compile-result text is written from it when asked for.
struct CompiledCatalogValue {
  std::shared_ptr<const i18n::runtime::CompiledCatalogState> state;
};

// Borrowed; created once. nullptr with an error set on failure.
PyObject* compiled_catalog_type();

// A new CompiledCatalog, or a null Ref with the error set.
Ref new_compiled_catalog(CompiledCatalogValue value);

}  // namespace velto::py
