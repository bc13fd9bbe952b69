/*
 * Turns a formatter refusal into a raised Python exception. Both public functions first reduce
 * their input to the same set of fields, and one helper builds the exception from them: the type,
 * then the instance, then its attributes, then the raise. A failure at a step before the raise
 * returns nullptr at once.
 */
#include "py/bind/template_formatter/template_format_error.h"

#include "py/core/build.h"
#include "py/core/exceptions.h"
#include "py/tree/tree_classes.h"

namespace velto::py {

namespace {

namespace tf = velto::template_formatter;

PyObject* raise_fields(tf::TemplateFormatErrorFields f) {
  PyObject* type = create_template_format_error_type();
  if (!type) return nullptr;
  Ref exc = new_exception(type, f.message);
  if (!exc) return nullptr;
  if (!set_exception_code(exc.get(), f.code)) return nullptr;
  // The message is moved here, so new_exception must have read it first.
  if (!set_exception_attr_string(exc.get(), "message", std::move(f.message))) return nullptr;
  // A missing range is stored as None, so Python handlers can read the attribute without testing
  // that it exists.
  if (f.range) {
    Ref range = tuple_of(int_of(f.range->first), int_of(f.range->second));
    if (!range || PyObject_SetAttrString(exc.get(), "range", range.get()) != 0) return nullptr;
  } else if (!set_exception_attr_none(exc.get(), "range")) {
    return nullptr;
  }
  if (f.diagnostic) {
    if (!set_exception_diagnostic(exc.get(), tree::parse_diagnostic_into_py(std::move(*f.diagnostic)))) return nullptr;
  } else if (!set_exception_attr_none(exc.get(), "diagnostic")) {
    return nullptr;
  }
  return raise(std::move(exc));
}

}  // namespace

PyObject* raise_template_format_error(tf::FormatterError error) {
  return raise_fields(tf::template_format_error_fields(std::move(error)));
}

PyObject* raise_provider_invalid(std::string message) {
  return raise_fields(tf::provider_invalid_fields(std::move(message)));
}

}  // namespace velto::py
