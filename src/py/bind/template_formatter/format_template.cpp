// Python entry points `template_formatter.format_template` and
// `template_formatter.python_expression_provider`.
#include <Python.h>

#include <string_view>

#include "py/bind/template_formatter/template_format_error.h"
#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/panic.h"
#include "py/core/registry.h"
#include "template_formatter/format_driver.h"
#include "template_formatter/python/python_expression.h"

namespace velto::py {
namespace {

namespace tf = velto::template_formatter;

// One required name, so the source can be given by position or as source=.
constexpr ParamList<1> kFormatTemplateParams{{"source"}};

constexpr const char* kFormatTemplateDoc =
    "format_template(source)\n--\n\n"
    "Format authored Velto template text without app discovery or global state.\n"
    "\n"
    "Raises `TemplateFormatError` with a stable `code`, optional UTF-8 byte\n"
    "`range`, and optional parser `diagnostic` when the formatter refuses the\n"
    "input.";

constexpr const char* kProviderDoc =
    "python_expression_provider()\n--\n\n"
    "Return the pinned identity of the built-in Python expression formatter.";

// Checks the arguments, hands the text to the formatter and converts the outcome. It keeps nothing
// between calls.
PyObject* format_template_entry(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[1];
        if (!bind_fastcall(kFormatTemplateParams.params("format_template()", 1), args, nargs, kwnames, a))
          return nullptr;
        std::string_view source;  // valid while the argument lives
        if (!convert_arg("source", [&] { return to_str_view(a[0], source); })) return nullptr;
        // Holds either the formatted text or an error. The error is moved into the raised
        // exception, and value() may be read only once ok() has been checked.
        auto result = tf::format_and_verify(source);
        if (!result.ok()) return raise_template_format_error(std::move(result.error()));
        return str_of(result.value()).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Needs no argument binding: CPython itself rejects arguments for a no-argument function and
// passes null as the second parameter.
PyObject* python_expression_provider_entry(PyObject* /*submodule*/, PyObject* /*unused*/) {
  return guarded([&]() -> PyObject* { return str_of(tf::python_expression_provider_identity()).release(); },
                 static_cast<PyObject*>(nullptr));
}

}  // namespace

// This handler takes the fastcall form with keywords, so it goes in the third field.
VELTO_PY_REGISTER(register_function({"format_template", kFormatTemplateDoc, &format_template_entry}));
// The third field is null because this handler does not have the fastcall signature; its
// two-parameter form goes in the fourth field instead. Putting it in the third would not match
// that field's pointer type.
VELTO_PY_REGISTER(register_function({"python_expression_provider", kProviderDoc, nullptr,
                                     &python_expression_provider_entry}));

}  // namespace velto::py
