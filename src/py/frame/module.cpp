// The extension's entry point and module body: five submodules filled in a
// fixed order with functions, classes, exception types and constants.
#include <Python.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>

#include "py/core/exceptions.h"
#include "py/core/module_util.h"
#include "py/core/once_cell.h"
#include "py/core/panic.h"
#include "py/core/ref.h"
#include "py/core/registry.h"
#include "py/frame/constants.h"
#include "py/frame/function_table.h"

namespace velto::py {

namespace {

const char kModuleDoc[] =
    "The single Python interface of velto_core: it gathers all of the native component\n"
    "libraries and exposes each of them as a submodule.\n"
    "\n"
    "The name of the module-initialization function becomes the name of this Python\n"
    "module, so it must match the module name set in the host package's build\n"
    "configuration.";

// Size 0 means no per-module state, and the null slots leave the module to be built in one phase
// by PyModule_Create2. Functions are added to the submodules, hence the null method table.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_core", kModuleDoc, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// ID of the interpreter that first imported the module. -1 stands for none yet; it cannot clash
// with a real ID because init_module turns away negative ones before the exchange.
std::atomic<std::int64_t> recorded_interpreter{-1};
OnceObject module_cell;

constexpr std::array<const char*, 5> kSubmodules = {"html_transform", "i18n", "safe_eval", "template_formatter",
                                                    "template_parser"};

// Classes of each submodule, in the order they are added.
constexpr std::array<const char*, 3> kI18nClasses = {"TextCatalog", "CatalogCompiler", "CompiledCatalog"};
constexpr std::array<const char*, 1> kFormatterClasses = {"_EmbeddedFormatPlan"};
constexpr std::array<const char*, 16> kParserClasses = {
    "ParseDiagnostic", "Token",           "Comment",    "HtmlAttrKind", "FillDataField", "FillDataPattern",
    "HtmlAttr",        "HtmlStartTag",    "HtmlEndTag", "Expr",         "Text",          "Node",
    "TemplateElement", "StaticNamedSlot", "Template",   "TagRules"};

// Walks the whole function table and binds the rows whose submodule matches, so table order
// decides the order of adding. The new function keeps the PyMethodDef pointer, which must
// therefore outlive it, and gets the submodule as its self and the name as its `__module__`.
bool add_functions_of(PyObject* submodule, const char* submodule_name) {
  Ref module_name = Ref::steal(PyUnicode_FromString(submodule_name));
  if (!module_name) return false;
  for (std::size_t i = 0; i < kFunctionTable.size(); ++i) {
    if (std::string_view(kFunctionTable[i].submodule) != submodule_name) continue;
    PyMethodDef* def = method_def_for(i);
    Ref function = Ref::steal(PyCMethod_New(def, submodule, module_name.get(), nullptr));
    if (!function || !add_function_object(submodule, function.get())) return false;
  }
  return true;
}

// Looks each name up in the class registry, so the registrations must have run before this. A name
// without a binding stops the import with SystemError instead of leaving the class out.
template <std::size_t N>
bool add_classes(PyObject* submodule, const std::array<const char*, N>& names) {
  for (const char* name : names) {
    const ClassBinding* binding = find_class(name);
    if (!binding) {
      PyErr_Format(PyExc_SystemError, "internal error: class %s is not registered", name);
      return false;
    }
    PyObject* type = binding->type_object();
    if (!type || !add_to_module(submodule, name, type)) return false;
  }
  return true;
}

// Functions for tests only, present when VELTO_CORE_TEST_HOOKS is set at
// import (and their library is built): attributes outside `__all__`.
constexpr std::array<const char*, 2> kI18nTestHooks = {"_fail_icu_allocations", "_icu_reserve_held"};
// Static storage, because a function object points to its PyMethodDef rather than copying it.
PyMethodDef test_hook_defs[kI18nTestHooks.size()];

// A non-empty value switches the hooks on, even "0"; unset or empty adds nothing and counts as
// success. A hook that is not registered is skipped without an error, unlike a missing class in
// add_classes.
bool add_test_hooks(PyObject* submodule) {
  const char* wanted = std::getenv("VELTO_CORE_TEST_HOOKS");
  if (wanted == nullptr || *wanted == '\0') return true;
  Ref module_name = Ref::steal(PyUnicode_FromString("i18n"));
  if (!module_name) return false;
  for (std::size_t i = 0; i < kI18nTestHooks.size(); ++i) {
    const FunctionBinding* binding = find_function(kI18nTestHooks[i]);
    if (binding == nullptr || binding->fast == nullptr) continue;
    // The flags tell the interpreter to call with an argument array, a count and keyword names, so
    // they must match the real signature behind the cast.
    test_hook_defs[i] = {binding->name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(binding->fast)),
                         METH_FASTCALL | METH_KEYWORDS, binding->doc};
    Ref function = Ref::steal(PyCMethod_New(&test_hook_defs[i], submodule, module_name.get(), nullptr));
    if (!function || PyObject_SetAttrString(submodule, binding->name, function.get()) < 0) return false;
  }
  return true;
}

// name.data() is used as a C string, which holds because the view covers a whole literal from
// kSubmodules. Names without a branch here, such as html_transform, get functions only.
bool fill_submodule(PyObject* sub, std::string_view name) {
  if (!add_functions_of(sub, name.data())) return false;
  if (name == "i18n") {
    PyObject* error_type = create_i18n_compile_error_type();
    return add_classes(sub, kI18nClasses) && error_type && add_to_module(sub, "I18nCompileError", error_type) &&
           add_test_hooks(sub);
  }
  if (name == "template_formatter") {
    PyObject* error_type = create_template_format_error_type();
    return add_classes(sub, kFormatterClasses) && error_type && add_to_module(sub, "TemplateFormatError", error_type);
  }
  if (name == "template_parser") return add_classes(sub, kParserClasses) && add_parser_constants(sub);
  return true;
}

bool module_body(PyObject* module) {
  for (const char* name : kSubmodules) {
    Ref sub = Ref::steal(PyModule_New(name));
    if (!sub || !add_submodule(module, sub.get())) return false;
    if (!fill_submodule(sub.get(), name)) return false;
  }
  return true;
}

PyObject* init_module() {
  std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id < 0) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "could not read the interpreter's ID");
    return nullptr;
  }
  std::int64_t expected = -1;
  // The first import swaps -1 for its ID. Later the exchange fails and loads the stored ID into
  // `expected`: with 0 stored, a repeat from interpreter 0 compares 0 with 0 and goes on, while
  // one from interpreter 1 compares 0 with 1 and raises.
  if (!recorded_interpreter.compare_exchange_strong(expected, id) && expected != id) {
    PyErr_SetString(PyExc_ImportError,
                    "velto_core does not support sub-interpreters yet: it can be imported in only one "
                    "interpreter per process");
    return nullptr;
  }
  PyObject* module = module_cell.get([]() -> PyObject* {
    Ref m = Ref::steal(PyModule_Create2(&module_def, 1013));
    if (!m || !prepare_memory_error() || !module_body(m.get())) return nullptr;
    return m.release();
  });
  // The cell keeps its own reference, and an init function must return a new one; the X form lets
  // a failed build pass through as null.
  Py_XINCREF(module);
  return module;
}

}  // namespace

}  // namespace velto::py

PyMODINIT_FUNC PyInit__core(void) {
  return velto::py::guarded([] { return velto::py::init_module(); }, static_cast<PyObject*>(nullptr));
}
