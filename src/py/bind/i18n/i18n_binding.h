// Shared pieces of the i18n classes: raising an I18nError as
// I18nCompileError, and the CompiledCatalog type that
// CatalogCompiler.compile instantiates.
#pragma once

#include <Python.h>

#include <memory>
#include <string>

#include "i18n/error/i18n_error.h"
#include "i18n/runtime/catalog_state.h"
#include "py/core/receiver.h"
#include "py/core/ref.h"

namespace velto::py {

// Raises the error as velto_core.i18n.I18nCompileError with `code` and
// `diagnostic_json`; always returns nullptr.
PyObject* raise_i18n_compile_error(i18n::I18nError error);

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
