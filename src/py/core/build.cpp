#include "py/core/build.h"

namespace velto::py {

Ref str_of(std::string_view text) {
  return Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict"));
}

Ref int_of(std::uint64_t n) { return Ref::steal(PyLong_FromUnsignedLongLong(n)); }

Ref int_of_signed(std::int64_t n) { return Ref::steal(PyLong_FromLongLong(n)); }

Ref bool_of(bool b) { return Ref::borrow(b ? Py_True : Py_False); }

Ref none() { return Ref::borrow(Py_None); }

Ref opt_str_of(const std::optional<std::string>& text) { return text ? str_of(*text) : none(); }

Ref string_list_of(const std::vector<std::string>& items) {
  return list_of(items, [](const std::string& s) { return str_of(s); });
}

}  // namespace velto::py
