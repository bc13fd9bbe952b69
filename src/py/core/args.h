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
bool bind_fastcall_any(const Params& p, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out);
inline bool bind_fastcall(const Params& p, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) {
  // The usual call: every required argument by position, no keywords.
  if (!kwnames && nargs >= 0 && static_cast<std::size_t>(nargs) >= p.required &&
      static_cast<std::size_t>(nargs) <= p.positional) {
    std::size_t i = 0;
    for (; i < static_cast<std::size_t>(nargs); ++i) out[i] = args[i];
    for (; i < p.count; ++i) out[i] = nullptr;
    return true;
  }
  return bind_fastcall_any(p, args, nargs, kwnames, out);
}
bool bind_tuple(const Params& p, PyObject* args, PyObject* kwargs, PyObject** out);

}  // namespace velto::py
