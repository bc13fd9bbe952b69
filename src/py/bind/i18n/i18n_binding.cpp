/*
 * Turns an I18nError into a raised Python exception, stopping with nullptr at the first step that
 * fails, so it is raised with its code and JSON diagnostic already attached.
 */
#include "py/bind/i18n/i18n_binding.h"
#include "i18n/error/i18n_error.h"
#include "py/core/exceptions.h"

namespace velto::py {

PyObject* raise_i18n_compile_error(i18n::I18nError error) {
  PyObject* type = create_i18n_compile_error_type();
  if (!type) return nullptr;
  Ref exc = new_exception(type, error.message);
  if (!exc) return nullptr;
  if (!set_exception_code(exc.get(), error.code)) return nullptr;
  if (!set_exception_attr_string(exc.get(), "diagnostic_json", i18n::i18n_error_json(error))) return nullptr;
  return raise(std::move(exc));
}

}  // namespace velto::py
