/*
 * Creates two ValueError subclasses on first use and provides the steps for building, decorating
 * and raising exception instances. An instance can be made with `new_exception`, given attributes
 * by the setters and handed to `raise`, which makes it the pending Python error. A failure on the
 * way shows as an empty Ref or false with the error left pending, so a caller can stop and return
 * nullptr.
 */
#include "py/core/exceptions.h"

#include "py/core/build.h"
#include "py/core/once_cell.h"

namespace velto::py {

namespace {

OnceObject i18n_compile_error_cell;
OnceObject template_format_error_cell;

// `value` stays the caller's: PyObject_SetAttr takes a reference of its own.
bool set_attr(PyObject* exc, const char* name, PyObject* value) {
  Ref key = Ref::steal(PyUnicode_FromString(name));
  if (!key) return false;
  return PyObject_SetAttr(exc, key.get(), value) == 0;
}

}  // namespace

PyObject* create_i18n_compile_error_type() {
  return i18n_compile_error_cell.get(
      [] { return PyErr_NewExceptionWithDoc("velto_core.i18n.I18nCompileError", nullptr, PyExc_ValueError, nullptr); });
}

PyObject* create_template_format_error_type() {
  return template_format_error_cell.get([] {
    return PyErr_NewExceptionWithDoc("velto_core.template_formatter.TemplateFormatError", nullptr, PyExc_ValueError,
                                     nullptr);
  });
}

Ref new_exception(PyObject* type, std::string_view message) {
  Ref text = str_of(message);
  // An empty Ref carries the failure of the text conversion to the caller.
  if (!text) return text;
  return Ref::steal(PyObject_CallOneArg(type, text.get()));
}

bool set_exception_code(PyObject* exc, std::string_view code) {
  Ref value = str_of(code);
  return value && set_attr(exc, "code", value.get());
}

bool set_exception_attr_string(PyObject* exc, const char* name, std::string text) {
  Ref value = str_of(text);
  return value && set_attr(exc, name, value.get());
}

bool set_exception_attr_none(PyObject* exc, const char* name) { return set_attr(exc, name, Py_None); }

bool set_exception_diagnostic(PyObject* exc, Ref diagnostic) {
  // An empty `diagnostic` gives false without setting an error here; the error is the one left by
  // whoever failed to make it.
  return diagnostic && set_attr(exc, "diagnostic", diagnostic.get());
}

PyObject* raise(Ref exc) {
  if (!exc) return nullptr;  // making the instance failed; that error is set
  // The type comes from the instance, so a subclass is raised as itself. PyErr_SetObject takes its
  // own references, and the one in `exc` is dropped on return.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc.get())), exc.get());
  return nullptr;
}

PyObject* raise_message(PyObject* type, std::string_view message) {
  Ref text = str_of(message);
  // If the text cannot be made, the conversion error stays pending in place of `type`.
  if (text) PyErr_SetObject(type, text.get());
  return nullptr;
}

}  // namespace velto::py
