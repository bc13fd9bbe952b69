// Python values to native ones. Each conversion returns false with a Python
// error set. TypeErrors are raised with a reason only; `convert_arg` adds the
// "argument 'name': " prefix, while OverflowError, ValueError and
// UnicodeEncodeError pass through unchanged.
#pragma once

#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "py/core/ref.h"
#include "text/checked_cast.h"

namespace velto::py {

// Rewrites a pending TypeError as "argument '<name>': <message>"; leaves any
// other error alone. Always returns false.
bool add_arg_prefix(const char* name);

template <class F>
bool convert_arg(const char* name, F&& convert) {
  return convert() || add_arg_prefix(name);
}

// "'<type>' object cannot be converted to '<expected>'" as TypeError; returns false.
bool cannot_convert(PyObject* o, const char* expected);

// A view of the str's UTF-8 form, valid while `o` lives. A str holding a lone
// surrogate fails with UnicodeEncodeError.
bool to_str_view_any(PyObject* o, std::string_view& out);
inline bool to_str_view(PyObject* o, std::string_view& out) {
  // An ASCII str is its own UTF-8: no call for the common case.
  if (PyUnicode_Check(o) && PyUnicode_IS_COMPACT_ASCII(o)) {
    out = std::string_view(static_cast<const char*>(PyUnicode_DATA(o)),
                           checked_cast<std::size_t>(PyUnicode_GET_LENGTH(o)));
    return true;
  }
  return to_str_view_any(o, out);
}
bool to_string(PyObject* o, std::string& out);
// None (or a missing argument, nullptr) gives nullopt.
bool to_opt_string(PyObject* o, std::optional<std::string>& out);
// The same as a view, valid while `o` lives.
bool to_opt_str_view(PyObject* o, std::optional<std::string_view>& out);

// Integers through __index__; out of range gives OverflowError.
bool to_u64(PyObject* o, std::uint64_t& out);
bool to_i64(PyObject* o, std::int64_t& out);
template <class T>
bool to_int_in_range(PyObject* o, T& out);  // defined in convert.cpp for u8, u32, i32

// True/False (and numpy's bool scalar); 0 and 1 are refused.
bool to_flag(PyObject* o, bool& out);
bool to_opt_flag(PyObject* o, std::optional<bool>& out);

// A sequence argument: anything that passes the interpreter's sequence check
// except str. `each(item)` is called per item in iteration order; `hint` gets
// the length when the object reports one.
template <class Each, class Hint>
bool for_each_in_sequence(PyObject* o, Hint&& hint, Each&& each);

bool to_string_list(PyObject* o, std::vector<std::string>& out);

// --- implementation of the templates ---

bool check_sequence(PyObject* o);

// The most room reserved for a sequence whose length cannot be trusted.
inline constexpr std::size_t kMaxSequenceHint = 1024;

template <class Each, class Hint>
bool for_each_in_sequence(PyObject* o, Hint&& hint, Each&& each) {
  if (!check_sequence(o)) return false;
  Py_ssize_t n = PyObject_Length(o);
  if (n < 0) {
    PyErr_Clear();  // the length is only a capacity hint
  } else {
    // A user class may report any length; only a real list or tuple holds
    // its items already, so only its length is worth reserving in full.
    std::size_t room = checked_cast<std::size_t>(n);
    if (!PyList_CheckExact(o) && !PyTuple_CheckExact(o)) room = std::min(room, kMaxSequenceHint);
    hint(room);
  }
  // Held so that a C++ exception out of `each` (memory) lets them go too.
  const Ref it = Ref::steal(PyObject_GetIter(o));
  if (!it) return false;
  while (const Ref item = Ref::steal(PyIter_Next(it.get()))) {
    if (!each(item.get())) return false;
  }
  return !PyErr_Occurred();
}

}  // namespace velto::py
