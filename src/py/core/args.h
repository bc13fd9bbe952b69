// Matching a call's arguments to a parameter list: fast-call (vector of
// arguments plus keyword names) and classic (tuple plus dict, for tp_new).
// Matching happens before any conversion, so a missing argument is reported
// before a bad value.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace velto::py {

struct Params {
  // For messages: "transform_html()" or "Token.__new__()".
  const char* display_name;
  const char* const* names;
  std::size_t count;
  std::size_t required;    // the first `required` parameters have no default
  std::size_t positional;  // the first `positional` may be passed by position; the rest are keyword-only
};

template <std::size_t N>
struct ParamList {
  std::array<const char*, N> names;
  Params params(const char* display_name, std::size_t required, std::size_t positional = N) const {
    return Params{display_name, names.data(), N, required, positional};
  }
};

// Fills out[0..count) with borrowed references; nullptr marks a parameter
// that was not passed. Returns false with TypeError set on a mismatch.
bool bind_fastcall(const Params& p, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out);
bool bind_tuple(const Params& p, PyObject* args, PyObject* kwargs, PyObject** out);

}  // namespace velto::py
