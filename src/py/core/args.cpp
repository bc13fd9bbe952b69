/*
 * Matches the arguments of a Python call to named slots and words the TypeErrors for calls that
 * don't fit. Both binders follow the same order: clear the slots, refuse surplus positional
 * arguments, copy the positional ones, place the keywords, then check for missing required ones.
 * Later steps read the null slots left by earlier ones, so the order matters. The slots hold
 * borrowed references and own nothing.
 */
#include "py/core/args.h"

#include <string>
#include <vector>

#include "text/checked_cast.h"

namespace velto::py {

namespace {

std::string quoted_list(const std::string* names, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    // Two names give "'a' and 'b'"; three give "'a', 'b', and 'c'".
    if (i) s += (i + 1 == n) ? (n > 2 ? ", and " : " and ") : ", ";
    s += '\'';
    s += names[i];
    s += '\'';
  }
  return s;
}

bool too_many_positional(const Params& p, Py_ssize_t nargs) {
  // The required count can exceed the positional one when some required parameters are
  // keyword-only, hence the smaller of the two. With 1 required and 2 positional, three arguments
  // give "takes from 1 to 2 positional arguments but 3 were given".
  std::size_t min_pos = p.required < p.positional ? p.required : p.positional;
  std::string takes = (min_pos == p.positional)
                          ? std::to_string(p.positional)
                          : "from " + std::to_string(min_pos) + " to " + std::to_string(p.positional);
  PyErr_Format(PyExc_TypeError, "%s takes %s positional argument%s but %zd %s given", p.display_name, takes.c_str(),
               p.positional == 1 ? "" : "s", nargs, nargs == 1 ? "was" : "were");
  return false;
}

// Index of the parameter named `key`, or -1.
Py_ssize_t find_param(const Params& p, PyObject* key) {
  if (!PyUnicode_Check(key)) return -1;
  for (std::size_t i = 0; i < p.count; ++i) {
    if (PyUnicode_CompareWithASCIIString(key, p.names[i]) == 0) return checked_cast<Py_ssize_t>(i);
  }
  return -1;
}

bool place_keyword(const Params& p, PyObject* key, PyObject* value, PyObject** out) {
  Py_ssize_t idx = find_param(p, key);
  if (idx < 0) {
    if (PyUnicode_Check(key)) {
      PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", p.display_name, key);
    } else {
      PyErr_Format(PyExc_TypeError, "%s keywords must be strings", p.display_name);
    }
    return false;
  }
  // A filled slot means the parameter was already passed by position or by an earlier keyword.
  if (out[idx]) {
    PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", p.display_name, p.names[idx]);
    return false;
  }
  out[idx] = value;
  return true;
}

bool check_required(const Params& p, PyObject** out) {
  std::size_t n_missing = 0;
  for (std::size_t i = 0; i < p.required && i < p.count; ++i) n_missing += out[i] == nullptr;
  if (n_missing == 0) return true;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < p.required && i < p.count; ++i) {
    if (!out[i]) missing.emplace_back(p.names[i]);
  }
  // In that case the word "positional" is left out of the message.
  bool keyword_only = p.required > p.positional;  // the missing ones may include keyword-only parameters
  PyErr_Format(PyExc_TypeError, "%s missing %zu required %sargument%s: %s", p.display_name, n_missing,
               keyword_only ? "" : "positional ", n_missing == 1 ? "" : "s",
               quoted_list(missing.data(), missing.size()).c_str());
  return false;
}

}  // namespace

bool bind_fastcall_any(const Params& p, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) {
  for (std::size_t i = 0; i < p.count; ++i) out[i] = nullptr;
  // This check must come before the copy, as it keeps the loop below within the slots.
  if (static_cast<std::size_t>(nargs) > p.positional) return too_many_positional(p, nargs);
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
  if (kwnames) {
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
      // In a fast call the keyword values follow the positional ones in args: with nargs 1, the
      // first keyword's value is args[1].
      if (!place_keyword(p, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], out)) return false;
    }
  }
  return check_required(p, out);
}

// Either container may be null, as kwargs is when a call has no keywords.
bool bind_tuple(const Params& p, PyObject* args, PyObject* kwargs, PyObject** out) {
  for (std::size_t i = 0; i < p.count; ++i) out[i] = nullptr;
  Py_ssize_t nargs = args ? PyTuple_GET_SIZE(args) : 0;
  if (static_cast<std::size_t>(nargs) > p.positional) return too_many_positional(p, nargs);
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = PyTuple_GET_ITEM(args, i);
  if (kwargs) {
    PyObject *key, *value;
    Py_ssize_t pos = 0;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      if (!place_keyword(p, key, value, out)) return false;
    }
  }
  return check_required(p, out);
}

}  // namespace velto::py
