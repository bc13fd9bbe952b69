// CatalogCompiler: the catalog cache of one project behind a mutex. A call
// that finds the mutex taken waits with the interpreter lock released, so
// the holder is never blocked by the waiter.
#include <memory>
#include <string_view>
#include <utility>

#include "i18n/artifact/artifact_json.h"
#include "i18n/catalog/source_analysis.h"
#include "i18n/compiler_state/compiler_state.h"
#include "i18n/runtime/artifact_loader.h"
#include "py/bind/i18n/i18n_binding.h"
#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/once_cell.h"
#include "py/core/panic.h"
#include "py/core/registry.h"
#include "py/core/type_builder.h"

namespace velto::py {
namespace {

using CompilerHolder = std::unique_ptr<i18n::CompilerState>;
using CompilerBorrow = SharedBorrow<CompilerHolder>;

// Declared ahead because borrow_self needs the type, while the type is built from the method
// table, whose functions call borrow_self.
PyObject* catalog_compiler_type();

// Gives shared access to the compiler inside `self`. The result is empty if the type could not be
// built or `self` does not fit it. Callers test it and return null without raising anything
// themselves, so the exception must be set by then.
CompilerBorrow borrow_self(PyObject* self) {
  PyObject* type = catalog_compiler_type();
  if (!type) return {};
  return CompilerBorrow::extract(self, type, "CatalogCompiler");
}

// Returns with both locks held. The mutex is taken first and the interpreter lock second: if
// thread A holds the mutex and needs the interpreter lock to go on, thread B, waiting here, has
// already given it up. No Python object may be touched between the two macros.
void wait_without_interpreter_lock(std::mutex& mutex) {
  Py_BEGIN_ALLOW_THREADS mutex.lock();
  Py_END_ALLOW_THREADS
}

// The waiter is built once, on the first call, and lives until the process ends, so the reference
// may be kept by whoever receives it.
const i18n::MutexWaiter& python_waiter() {
  static const i18n::MutexWaiter waiter = &wait_without_interpreter_lock;
  return waiter;
}

constexpr ParamList<1> kRequestParams{{"request_json"}};
constexpr ParamList<2> kAnalyzeParams{{"path", "source"}};

PyObject* catalog_compiler_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        // Zero parameters are declared, so there is no name table and no destination array, and
        // both pointers may be null.
        const Params no_params{"CatalogCompiler.__new__()", nullptr, 0, 0, 0};
        if (!bind_tuple(no_params, args, kwargs, nullptr)) return nullptr;
        // Each object gets a fresh state of its own. The box holds a unique_ptr, which is why the
        // methods write `**compiler`: once through the borrow, once through the pointer.
        return box_borrowable(type, std::make_unique<i18n::CompilerState>()).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Matches the one request_json argument, checks self, converts.
CompilerBorrow read_request_call(const char* method, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames, std::string_view& request_json) {
  PyObject* a[1];
  // Arguments are matched first, then `self` is checked, then the text is converted, so a call
  // with several mistakes reports the first in that order.
  if (!bind_fastcall(kRequestParams.params(method, 1), args, nargs, kwnames, a)) return {};
  CompilerBorrow compiler = borrow_self(self);
  if (!compiler || !convert_arg("request_json", [&] { return to_str_view(a[0], request_json); })) return {};
  return compiler;
}

PyObject* catalog_compiler_compile(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view request_json;
    CompilerBorrow compiler = read_request_call("compile()", self, args, nargs, kwnames, request_json);
    if (!compiler) return nullptr;
    // The state comes from the result itself: writing the document and
    // reading it back would only give it again.
    auto loaded = i18n::compile_catalog_loaded(**compiler, request_json, python_waiter());
    // The error is moved out of the result and raised; the raising function yields the null
    // pointer that tells CPython an exception is pending.
    if (!loaded) return raise_i18n_compile_error(std::move(loaded.error()));
    // The loaded state is moved, not copied, into the new CompiledCatalog.
    return new_compiled_catalog({std::move(loaded.value())}).release();
  });
}

PyObject* catalog_compiler_compile_link_unit(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                             PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view request_json;
    CompilerBorrow compiler = read_request_call("compile_link_unit()", self, args, nargs, kwnames, request_json);
    if (!compiler) return nullptr;
    // Takes the same state and waiter as compile(), but the outcome is text and no CompiledCatalog
    // is made.
    auto unit = i18n::compile_link_unit_text(**compiler, request_json, python_waiter());
    if (!unit) return raise_i18n_compile_error(std::move(unit.error()));
    return str_of(unit.value()).release();
  });
}

// Works from the two texts alone. The compiler is borrowed only to check `self`; neither its cache
// nor the waiter is handed on, so this call does not queue behind a running compile.
PyObject* catalog_compiler_analyze_source(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[2];
        if (!bind_fastcall(kAnalyzeParams.params("analyze_source()", 2), args, nargs, kwnames, a)) return nullptr;
        auto compiler = borrow_self(self);
        if (!compiler) return nullptr;
        std::string_view path, source;
        if (!convert_arg("path", [&] { return to_str_view(a[0], path); })) return nullptr;
        if (!convert_arg("source", [&] { return to_str_view(a[1], source); })) return nullptr;
        auto analysis = i18n::analyze_catalog_source(path, source);
        if (!analysis) return raise_i18n_compile_error(std::move(analysis.error()));
        return str_of(analysis.value()).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* catalog_compiler_clear(PyObject* self, PyObject*) {
  return guarded(
      [&]() -> PyObject* {
        auto compiler = borrow_self(self);
        if (!compiler) return nullptr;
        // The test is the reverse of the other methods: the call returns an optional error, so a
        // filled result means failure and an empty one means the cache was cleared.
        if (auto error = i18n::clear_compiler_cache(**compiler, python_waiter())) {
          return raise_i18n_compile_error(std::move(*error));
        }
        Py_RETURN_NONE;
      },
      static_cast<PyObject*>(nullptr));
}

// The table needs static storage because CPython's method objects keep pointing into it. The
// fastcall functions take four parameters and so pass through as_pycfunction, while clear already
// has the plain two-parameter form. The row of nulls ends the table.
PyMethodDef catalog_compiler_methods[] = {
    {"compile", as_pycfunction<&catalog_compiler_compile>(), METH_FASTCALL | METH_KEYWORDS,
     "compile($self, request_json)\n--\n\n"},
    {"compile_link_unit", as_pycfunction<&catalog_compiler_compile_link_unit>(), METH_FASTCALL | METH_KEYWORDS,
     "compile_link_unit($self, request_json)\n--\n\n"},
    {"analyze_source", as_pycfunction<&catalog_compiler_analyze_source>(), METH_FASTCALL | METH_KEYWORDS,
     "analyze_source($self, path, source)\n--\n\n"},
    {"clear", &catalog_compiler_clear, METH_NOARGS, "clear($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

OnceObject catalog_compiler_cell;

// Builds the class on the first request and returns the stored one afterwards. The size in the
// spec, the deallocator's template argument and the box made in catalog_compiler_new must all name
// the same holder type; changing one alone would give objects of the wrong size or destroy them as
// the wrong type.
PyObject* catalog_compiler_type() {
  return catalog_compiler_cell.get([] {
    ClassSpec spec{"builtins.CatalogCompiler",
                   "CatalogCompiler()\n--\n\nStateful parser cache for one complete project catalog graph.",
                   static_cast<int>(sizeof(Boxed<Borrowable<CompilerHolder>>)),
                   false,
                   true,
                   nullptr,
                   {}};
    spec.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&catalog_compiler_new)});
    spec.slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&boxed_dealloc<Borrowable<CompilerHolder>>)});
    spec.slots.push_back({Py_tp_methods, catalog_compiler_methods});
    return build_class(std::move(spec));
  });
}

}  // namespace

// Registers the function's address and not a finished type, so nothing is built at this point.
VELTO_PY_REGISTER(register_class({"CatalogCompiler", &catalog_compiler_type}));

}  // namespace velto::py
