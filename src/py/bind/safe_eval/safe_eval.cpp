// Python entry point of the safe_eval submodule.
#include <Python.h>

#include <string_view>

#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/panic.h"
#include "py/core/registry.h"
#include "safe_eval/safe_eval.h"

namespace velto::py {
namespace {

constexpr ParamList<1> kSafeEvalParams{{"source"}};

PyObject* safe_eval_entry(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[1];
        if (!bind_fastcall(kSafeEvalParams.params("safe_eval()", 1), args, nargs, kwnames, a)) return nullptr;
        // The view borrows the text of the str argument, which the caller holds for the length of
        // the call.
        std::string_view source;
        if (!convert_arg("source", [&] { return to_str_view(a[0], source); })) return nullptr;
        safe_eval::SafeEvalResult r = safe_eval::safe_eval(source);
        // `r.text` has two roles: the message of the SyntaxError when `ok` is false, and the str
        // returned to Python when it is true. Test `ok` before using it.
        if (!r.ok) return raise_message(PyExc_SyntaxError, r.text);
        return str_of(r.text).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

// The doc is passed as a bare pointer without a length, so the text must end in a NUL.
VELTO_PY_REGISTER(register_function({"safe_eval", safe_eval::safe_eval_doc().data(), &safe_eval_entry}));

}  // namespace velto::py
