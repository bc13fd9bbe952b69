// The value formatting and parsing methods of CompiledCatalog: each reads
// only the catalog's format registry.
#pragma once

#include <Python.h>

namespace velto::py {

// Declares one function with CPython's METH_FASTCALL | METH_KEYWORDS signature: `args` holds the
// positional values followed by the keyword values, `nargs` counts just the positional ones, and
// `kwnames` names the rest. With format_list as `name`, it declares compiled_catalog_format_list.
#define VELTO_I18N_VALUE_METHOD(name) \
  PyObject* compiled_catalog_##name(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// The entries carry no semicolon because the macro body ends in one.
VELTO_I18N_VALUE_METHOD(format_number)
VELTO_I18N_VALUE_METHOD(parse_number_json)
VELTO_I18N_VALUE_METHOD(format_percent)
VELTO_I18N_VALUE_METHOD(parse_percent_json)
VELTO_I18N_VALUE_METHOD(format_currency)
VELTO_I18N_VALUE_METHOD(format_date)
VELTO_I18N_VALUE_METHOD(parse_date_json)
VELTO_I18N_VALUE_METHOD(parse_date_segments_json)
VELTO_I18N_VALUE_METHOD(format_time)
VELTO_I18N_VALUE_METHOD(parse_time_json)
VELTO_I18N_VALUE_METHOD(parse_time_segments_json)
VELTO_I18N_VALUE_METHOD(format_datetime)
VELTO_I18N_VALUE_METHOD(parse_datetime_json)
VELTO_I18N_VALUE_METHOD(parse_datetime_segments_json)
VELTO_I18N_VALUE_METHOD(format_relative_time)
VELTO_I18N_VALUE_METHOD(format_list)
VELTO_I18N_VALUE_METHOD(format_unit)

#undef VELTO_I18N_VALUE_METHOD

}  // namespace velto::py
