// Raising the formatter's refusals as TemplateFormatError with its four
// attributes: code, message, range and diagnostic.
#pragma once

#include <Python.h>

#include <string>

#include "template_formatter/formatter_error.h"

namespace velto::py {

// Always returns nullptr with the exception set (or, if setting an
// attribute failed, that failure).
PyObject* raise_template_format_error(template_formatter::FormatterError error);
// Code "velto.format.provider-invalid", no range, no diagnostic.
PyObject* raise_provider_invalid(std::string message);

}  // namespace velto::py
