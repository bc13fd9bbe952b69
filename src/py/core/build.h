// Native values to new Python objects. A null Ref means the interpreter
// could not make the object and its error is set.
#pragma once

#include <Python.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "py/core/ref.h"
#include "text/checked_cast.h"

namespace velto::py {

Ref str_of(std::string_view text);
// The str of the pieces joined, without joining them first.
Ref str_of_pieces(std::span<const std::string_view> pieces);
Ref int_of(std::uint64_t n);
Ref int_of_signed(std::int64_t n);
Ref bool_of(bool b);
Ref none();
Ref opt_str_of(const std::optional<std::string>& text);

// A tuple of already-made items; null if any item is null (its error is set).
template <class... Items>
Ref tuple_of(Items&&... items) {
  Ref parts[] = {std::forward<Items>(items)...};
  for (auto& p : parts) {
    if (!p) return Ref();
  }
  Ref t = Ref::steal(PyTuple_New(sizeof...(Items)));
  if (!t) return t;
  Py_ssize_t i = 0;
  for (auto& p : parts) PyTuple_SET_ITEM(t.get(), i++, p.release());
  return t;
}

// A list with one item per element, made by `convert(element) -> Ref`.
template <class Container, class F>
Ref list_of(const Container& items, F&& convert) {
  Ref list = Ref::steal(PyList_New(checked_cast<Py_ssize_t>(items.size())));
  if (!list) return list;
  Py_ssize_t i = 0;
  for (const auto& item : items) {
    Ref obj = convert(item);
    if (!obj) return Ref();
    PyList_SET_ITEM(list.get(), i++, obj.release());
  }
  return list;
}

Ref string_list_of(const std::vector<std::string>& items);

}  // namespace velto::py
