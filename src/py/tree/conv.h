// Field conversions shared by the syntax-tree classes: how a constructor
// takes each kind of field from Python and how a getter gives it back.
#pragma once

#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/panic.h"
#include "py/tree/held.h"
#include "py/tree/tree_classes.h"

namespace velto::py::tree {

// Which Python class holds a record type.
template <class T>
struct RecordClass;

#define VELTO_RECORD_CLASS(Type, type_fn, py_name) \
  template <>                                      \
  struct RecordClass<tp::Type> {                   \
    static PyObject* type() { return type_fn(); }  \
    static constexpr const char* name = py_name;   \
  };

VELTO_RECORD_CLASS(Token, token_type, "Token")
VELTO_RECORD_CLASS(Comment, comment_type, "Comment")
VELTO_RECORD_CLASS(Text, text_type, "Text")
VELTO_RECORD_CLASS(Expr, expr_type, "Expr")
VELTO_RECORD_CLASS(HtmlAttr, html_attr_type, "HtmlAttr")
VELTO_RECORD_CLASS(FillDataPattern, fill_data_pattern_type, "FillDataPattern")
VELTO_RECORD_CLASS(FillDataField, fill_data_field_type, "FillDataField")
VELTO_RECORD_CLASS(HtmlStartTag, html_start_tag_type, "HtmlStartTag")
VELTO_RECORD_CLASS(HtmlEndTag, html_end_tag_type, "HtmlEndTag")
VELTO_RECORD_CLASS(StaticNamedSlot, static_named_slot_type, "StaticNamedSlot")
VELTO_RECORD_CLASS(Template, template_type, "Template")
VELTO_RECORD_CLASS(TemplateElement, template_element_type, "TemplateElement")
VELTO_RECORD_CLASS(Node, node_type, "Node")
#undef VELTO_RECORD_CLASS

bool is_instance(PyObject* obj, PyObject* type);

// Elements and nodes leave as instances of their variant classes: a view
// when `within` (the record object whose tree holds the value) is given, a
// copy otherwise.
Ref element_into_py(const tp::TemplateElement& e, PyObject* within = nullptr);
Ref node_into_py(const tp::Node& n, PyObject* within = nullptr);

// Each `to` makes a Python value of a field; records and lists of records
// read `v` in place when `within`, the record object whose tree holds `v`,
// is given, and copy it otherwise.
template <class T>
struct Conv {
  // Records: an instance of the record's class (or a subclass), copied.
  static bool from(PyObject* o, T& out) {
    PyObject* type = RecordClass<T>::type();
    if (!type) return false;
    if (!is_instance(o, type)) return cannot_convert(o, RecordClass<T>::name);
    out = held<T>(o);
    return true;
  }
  static Ref to(const T& v, PyObject* within = nullptr) {
    if constexpr (std::is_same_v<T, tp::TemplateElement>) {
      return element_into_py(v, within);
    } else if constexpr (std::is_same_v<T, tp::Node>) {
      return node_into_py(v, within);
    } else {
      PyObject* type = RecordClass<T>::type();
      if (!type) return Ref();
      auto* t = reinterpret_cast<PyTypeObject*>(type);
      // A token or comment is a copy: it shares only its text's storage, so
      // keeping one does not keep the whole tree it came from.
      if constexpr (std::is_same_v<T, tp::Token> || std::is_same_v<T, tp::Comment>) return hold(t, T(v));
      return within ? hold_view(t, v, within) : hold(t, T(v));
    }
  }
};

template <>
struct Conv<std::string> {
  static bool from(PyObject* o, std::string& out) { return to_string(o, out); }
  static Ref to(const std::string& v, PyObject* = nullptr) { return str_of(v); }
};

// Token text from Python is copied into storage of its own.
template <>
struct Conv<tp::TokenText> {
  static bool from(PyObject* o, tp::TokenText& out) {
    std::string_view text;
    if (!to_str_view(o, text)) return false;
    if (text.size() > tp::kMaxTokenTextBytes) {
      PyErr_SetString(PyExc_ValueError, "token text of 4 GiB or more");
      return false;
    }
    out = tp::TokenText(text);
    return true;
  }
  static Ref to(const tp::TokenText& v, PyObject* = nullptr) { return str_of(v); }
};

template <>
struct Conv<std::uint64_t> {
  static bool from(PyObject* o, std::uint64_t& out) { return to_u64(o, out); }
  static Ref to(std::uint64_t v, PyObject* = nullptr) { return int_of(v); }
};

template <>
struct Conv<bool> {
  static bool from(PyObject* o, bool& out) { return to_flag(o, out); }
  static Ref to(bool v, PyObject* = nullptr) { return bool_of(v); }
};

template <>
struct Conv<tp::LineCol> {
  static bool from(PyObject* o, tp::LineCol& out);
  static Ref to(const tp::LineCol& v, PyObject* = nullptr) { return tuple_of(int_of(v.line), int_of(v.column)); }
};

template <>
struct Conv<tp::HtmlAttrKind> {
  static bool from(PyObject* o, tp::HtmlAttrKind& out);
  static Ref to(tp::HtmlAttrKind v, PyObject* = nullptr);
};

// None or the value, for std::optional and the out-of-line optional alike.
template <class Opt, class T>
struct OptionalConv {
  static bool from(PyObject* o, Opt& out) {
    if (!o || o == Py_None) {
      out.reset();
      return true;
    }
    T v{};
    if (!Conv<T>::from(o, v)) return false;
    out = std::move(v);
    return true;
  }
  static Ref to(const Opt& v, PyObject* within = nullptr) { return v ? Conv<T>::to(*v, within) : none(); }
};

template <class T>
struct Conv<std::optional<T>> : OptionalConv<std::optional<T>, T> {};

template <class T>
struct Conv<tp::OutOfLineOptional<T>> : OptionalConv<tp::OutOfLineOptional<T>, T> {};

template <>
struct Conv<tp::OptionalToken> : OptionalConv<tp::OptionalToken, tp::Token> {};

template <class T>
struct Conv<std::vector<T>> {
  static bool from(PyObject* o, std::vector<T>& out) {
    out.clear();
    return for_each_in_sequence(
        o, [&](std::size_t n) { out.reserve(n); },
        [&](PyObject* item) {
          T v{};
          if (!Conv<T>::from(item, v)) return false;
          out.push_back(std::move(v));
          return true;
        });
  }
  static Ref to(const std::vector<T>& v, PyObject* within = nullptr) {
    return list_of(v, [&](const T& item) { return Conv<T>::to(item, within); });
  }
};

// Lists of a parsed tree that share their storage (used variables, the
// comments of a node or body, a body's slots): a Python list of their items either way.
template <class List, class T>
struct SharedListConv {
  static bool from(PyObject* o, List& out) {
    std::vector<T> items;
    if (!Conv<std::vector<T>>::from(o, items)) return false;
    out = List(std::move(items));
    return true;
  }
  static Ref to(const List& v, PyObject* within = nullptr) {
    return list_of(v, [&](const T& item) { return Conv<T>::to(item, within); });
  }
};

template <>
struct Conv<tp::TokenList> : SharedListConv<tp::TokenList, tp::Token> {};

template <>
struct Conv<tp::CommentList> : SharedListConv<tp::CommentList, tp::Comment> {};

template <>
struct Conv<tp::SlotList> : SharedListConv<tp::SlotList, tp::StaticNamedSlot> {};

template <class T>
struct Conv<tp::CompactList<T>> : SharedListConv<tp::CompactList<T>, T> {};

// Converts argument `obj` of parameter `name` into `out` with the
// "argument 'name': " prefix on TypeError. A parameter that was not passed
// (nullptr) keeps its default.
template <class T>
bool take_arg(const char* name, PyObject* obj, T& out) {
  if (!obj) return true;
  return convert_arg(name, [&] { return Conv<T>::from(obj, out); });
}

// A getter of member M of the record R held by `self`.
template <class R, auto M>
PyObject* get_field(PyObject* self, void*) {
  using F = std::remove_cvref_t<decltype(std::declval<R&>().*M)>;
  return guarded([&] { return Conv<F>::to(held<R>(self).*M, self).release(); }, static_cast<PyObject*>(nullptr));
}

// Equality by value for records of class type `type_fn()`; NotImplemented
// for any other class; `!=` negates the interpreter's full `==`.
PyObject* negate_full_eq(PyObject* a, PyObject* b);

template <class R>
PyObject* record_richcompare(PyObject* self, PyObject* other, int op) {
  return guarded(
      [&]() -> PyObject* {
        if (op == Py_NE) return negate_full_eq(self, other);
        if (op != Py_EQ) Py_RETURN_NOTIMPLEMENTED;
        PyObject* type = RecordClass<R>::type();
        if (!type) return nullptr;
        if (!is_instance(other, type)) Py_RETURN_NOTIMPLEMENTED;
        return bool_of(held<R>(self) == held<R>(other)).release();
      },
      static_cast<PyObject*>(nullptr));
}

// `repr` through a writer of the record's text.
template <class R, void (*Write)(std::string&, const R&)>
PyObject* record_repr(PyObject* self) {
  return guarded(
      [&] {
        std::string out;
        Write(out, held<R>(self));
        return str_of(out).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Converts the bound arguments a[0..] into the members of `v`, in order,
// stopping at the first failure.
template <auto... Members, class R>
bool take_fields(PyObject** a, const char* const* names, R& v) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) { return (take_arg(names[I], a[I], v.*Members) && ...); }
  (std::make_index_sequence<sizeof...(Members)>{});
}

// Builds a class of the syntax tree: "builtins.<name>", immutable, holding R.
struct TreeClassSpec {
  const char* qualified_name;
  const char* doc;
  int basicsize;
  PyGetSetDef* getset = nullptr;
  newfunc tp_new = nullptr;  // nullptr: the class cannot be called
  reprfunc repr = nullptr;
  richcmpfunc richcompare = nullptr;  // nullptr: identity comparison and hash
  destructor dealloc = nullptr;
  PyMethodDef* methods = nullptr;
  bool subclassable = false;
  PyObject* base = nullptr;
  std::vector<PyType_Slot> extra_slots = {};
};

PyObject* build_tree_class(TreeClassSpec spec);

// Records never change once in an object and no class takes instances of a
// Python subclass, so `copy.copy` gives the object itself; `copy.deepcopy`
// gives a new object of the same class owning its own copy of the record,
// apart from any tree the original reads from.
inline PyObject* record_copy(PyObject* self, PyObject*) { return Py_NewRef(self); }

template <class T>
PyObject* record_deepcopy(PyObject* self, PyObject* /*memo*/) {
  return guarded([&] { return hold(Py_TYPE(self), T(held<T>(self))).release(); }, static_cast<PyObject*>(nullptr));
}

// A class whose objects hold a T: freed and copied as one.
template <class T>
void holds(TreeClassSpec& spec) {
  static PyMethodDef methods[] = {
      {"__copy__", &record_copy, METH_NOARGS, "__copy__($self, /)\n--\n\nThe object itself: it never changes."},
      {"__deepcopy__", &record_deepcopy<T>, METH_O,
       "__deepcopy__($self, memo, /)\n--\n\nA new object holding its own copy of the value."},
      {nullptr, nullptr, 0, nullptr},
  };
  spec.dealloc = &held_dealloc<T>;
  spec.methods = methods;
}

}  // namespace velto::py::tree
