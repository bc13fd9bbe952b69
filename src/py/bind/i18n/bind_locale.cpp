// Python entry points of the i18n submodule's locale functions.
#include <Python.h>

#include <string_view>

#include "i18n/locale/canonicalize.h"
#include "i18n/locale/direction.h"
#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/panic.h"
#include "py/core/registry.h"

namespace velto::py {
namespace {

constexpr ParamList<1> kValueParams{{"value"}};

// Turns the single `value` argument of either function below into a text view; `function` is the
// name both pass for argument errors. False means an exception is already set, so the callers
// return null at once. The view owns nothing: it must be used up before the call returns, while
// the caller's argument is still alive.
bool read_value(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                std::string_view& value) {
  PyObject* a[1];
  if (!bind_fastcall(kValueParams.params(function, 1), args, nargs, kwnames, a)) return false;
  return convert_arg("value", [&] { return to_str_view(a[0], value); });
}

PyObject* canonicalize_locale(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        std::string_view value;
        if (!read_value("canonicalize_locale()", args, nargs, kwnames, value)) return nullptr;
        auto result = i18n::locale::canonicalize_locale(value);
        // An empty `text` is the failure signal here; only then is `error` read, and it becomes
        // the ValueError's message.
        if (!result.text) return raise_message(PyExc_ValueError, result.error);
        return str_of(*result.text).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* locale_direction(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        std::string_view value;
        if (!read_value("locale_direction()", args, nargs, kwnames, value)) return nullptr;
        auto result = i18n::locale::locale_direction(value);
        // The error has to be tested before the direction: a missing direction without an error is
        // a valid answer and becomes None, not an exception.
        if (!result.error.empty()) return raise_message(PyExc_ValueError, result.error);
        if (!result.direction) return none().release();
        return str_of(i18n::locale::direction_name(*result.direction)).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

// The docstring's first line, closed by `--`, is where CPython reads the signature that `inspect`
// shows, so it must follow kValueParams.
VELTO_PY_REGISTER(register_function(
    {"canonicalize_locale",
     "canonicalize_locale(value)\n--\n\nParse a strict Unicode BCP 47 locale identifier and apply CLDR aliases.",
     &canonicalize_locale}));
VELTO_PY_REGISTER(register_function(
    {"locale_direction",
     "locale_direction(value)\n--\n\nReturn the writing direction derived from a canonical locale's likely script.",
     &locale_direction}));

}  // namespace velto::py
