/*
 * Converts Python objects to native values. A converter returns true after writing its result, or
 * false with a Python error set, so calls can be chained with early returns. The optional forms
 * read a null pointer (argument not passed) and None alike as no value. Strings are copied, while
 * string views borrow from the Python object.
 */
#include "py/core/convert.h"

#include <cstring>
#include <limits>

#include "py/core/ref.h"

namespace velto::py {

// Returns false on every path so that a caller can return its result directly. A TypeError "'int'
// object cannot be converted to 'str'" becomes "argument 'lang': 'int' object cannot be converted
// to 'str'"; other exception types pass through unchanged.
bool add_arg_prefix(const char* name) {
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) return false;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  // PyErr_Fetch gave up its references to us, so they are owned at once and released on each
  // return.
  Ref t = Ref::steal(type), v = Ref::steal(value), trace = Ref::steal(tb);
  Ref msg = Ref::steal(v ? PyObject_Str(v.get()) : PyUnicode_FromString(""));
  if (!msg) return false;
  PyErr_Format(PyExc_TypeError, "argument '%s': %U", name, msg.get());
  return false;
}

bool cannot_convert(PyObject* o, const char* expected) {
  PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to '%s'", Py_TYPE(o)->tp_name, expected);
  return false;
}

bool to_str_view_any(PyObject* o, std::string_view& out) {
  if (!PyUnicode_Check(o)) return cannot_convert(o, "str");
  Py_ssize_t size = 0;
  // The UTF-8 bytes are cached inside the str, so the view is valid only while that object lives.
  const char* data = PyUnicode_AsUTF8AndSize(o, &size);
  if (!data) return false;
  out = std::string_view(data, checked_cast<std::size_t>(size));
  return true;
}

bool to_string(PyObject* o, std::string& out) {
  std::string_view v;
  if (!to_str_view(o, v)) return false;
  out.assign(v);
  return true;
}

bool to_opt_string(PyObject* o, std::optional<std::string>& out) {
  if (!o || o == Py_None) {
    out.reset();
    return true;
  }
  std::string s;
  if (!to_string(o, s)) return false;
  out = std::move(s);
  return true;
}

bool to_opt_str_view(PyObject* o, std::optional<std::string_view>& out) {
  out.reset();
  if (!o || o == Py_None) return true;
  std::string_view view;
  if (!to_str_view(o, view)) return false;
  out = view;
  return true;
}

bool to_u64(PyObject* o, std::uint64_t& out) {
  // PyNumber_Index accepts ints and objects with __index__, and refuses floats instead of
  // truncating them.
  Ref index = Ref::steal(PyNumber_Index(o));
  if (!index) return false;
  unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  // The maximum value, 18446744073709551615, equals the error marker, so only a pending error
  // tells the two apart.
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  out = v;
  return true;
}

bool to_i64(PyObject* o, std::int64_t& out) {
  Ref index = Ref::steal(PyNumber_Index(o));
  if (!index) return false;
  long long v = PyLong_AsLongLong(index.get());
  if (v == -1 && PyErr_Occurred()) return false;
  out = v;
  return true;
}

template <class T>
bool to_int_in_range(PyObject* o, T& out) {
  std::int64_t v = 0;
  if (!to_i64(o, v)) return false;
  // For uint8_t, both 256 and -1 end here. The limits are compared as int64, so T must be a type
  // whose whole range fits in int64.
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return false;
  }
  out = static_cast<T>(v);
  return true;
}

// The template body is visible only in this source file, so each integer type used elsewhere needs
// a line here.
template bool to_int_in_range<std::uint8_t>(PyObject*, std::uint8_t&);
template bool to_int_in_range<std::uint32_t>(PyObject*, std::uint32_t&);
template bool to_int_in_range<std::int32_t>(PyObject*, std::int32_t&);

bool to_flag(PyObject* o, bool& out) {
  if (o == Py_True || o == Py_False) {
    out = (o == Py_True);
    return true;
  }
  const char* tn = Py_TYPE(o)->tp_name;
  // NumPy's booleans are recognised by type name, which avoids depending on NumPy. Other truthy or
  // falsy objects, such as 1 or an empty list, are refused.
  if (std::strcmp(tn, "numpy.bool_") == 0 || std::strcmp(tn, "numpy.bool") == 0) {
    int truth = PyObject_IsTrue(o);
    if (truth < 0) return false;
    out = truth != 0;
    return true;
  }
  return cannot_convert(o, "bool");
}

bool to_opt_flag(PyObject* o, std::optional<bool>& out) {
  if (!o || o == Py_None) {
    out.reset();
    return true;
  }
  bool b = false;
  if (!to_flag(o, b)) return false;
  out = b;
  return true;
}

bool check_sequence(PyObject* o) {
  // A str passes PySequence_Check too, and would otherwise be taken apart into single characters.
  if (PyUnicode_Check(o)) {
    PyErr_SetString(PyExc_TypeError, "a str is not accepted as a sequence of items");
    return false;
  }
  if (!PySequence_Check(o)) return cannot_convert(o, "Sequence");
  return true;
}

bool to_string_list(PyObject* o, std::vector<std::string>& out) {
  // Earlier contents are dropped even if the conversion then fails, and a failing item can leave
  // the ones before it in the vector.
  out.clear();
  return for_each_in_sequence(
      o, [&](std::size_t n) { out.reserve(n); },
      [&](PyObject* item) {
        std::string s;
        if (!to_string(item, s)) return false;
        out.push_back(std::move(s));
        return true;
      });
}

}  // namespace velto::py
