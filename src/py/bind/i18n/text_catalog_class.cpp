// TextCatalog: one checked plain-text Fluent source; failures are ValueError.
#include <optional>
#include <string_view>

#include "i18n/text_catalog/text_catalog.h"
#include "py/bind/i18n/i18n_binding.h"
#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/once_cell.h"
#include "py/core/panic.h"
#include "py/core/registry.h"
#include "py/core/type_builder.h"

namespace velto::py {
namespace {

using TextCatalogBorrow = SharedBorrow<i18n::TextCatalog>;

// Declared ahead because borrow_self needs the type, while the type's tables further down point at
// methods that call borrow_self.
PyObject* text_catalog_type();

// Shared first step of the methods and the getter: checks `self` against the class and returns a
// borrow of the catalog inside it. An empty borrow means failure, and callers answer it by
// returning nullptr at once.
TextCatalogBorrow borrow_self(PyObject* self) {
  PyObject* type = text_catalog_type();
  if (!type) return {};
  return TextCatalogBorrow::extract(self, type, "TextCatalog");
}

// The order of the names fixes the slots of the bound array: locale is a[0], source a[1], origin
// a[2].
constexpr ParamList<3> kNewParams{{"locale", "source", "origin"}};
constexpr ParamList<2> kFormatParams{{"message_id", "attribute"}};

// Builds and checks the whole catalog before any Python object exists, so a source that is refused
// leaves no half-made instance behind.
PyObject* text_catalog_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[3];
        if (!bind_tuple(kNewParams.params("TextCatalog.__new__()", 3), args, kwargs, a)) return nullptr;
        // The views point into the caller's str objects, which `args` and `kwargs` keep alive
        // until this call returns.
        std::string_view locale, source, origin;
        if (!convert_arg("locale", [&] { return to_str_view(a[0], locale); })) return nullptr;
        if (!convert_arg("source", [&] { return to_str_view(a[1], source); })) return nullptr;
        if (!convert_arg("origin", [&] { return to_str_view(a[2], origin); })) return nullptr;
        // The result holds either a catalog or an error, so the error alternative has to be ruled
        // out before std::get takes the catalog.
        auto built = i18n::build_text_catalog(locale, source, origin);
        if (auto* error = std::get_if<i18n::TextCatalogError>(&built)) {
          return raise_message(PyExc_ValueError, error->message);
        }
        // Boxes into the `type` that Python passed in, not into text_catalog_type(), so the
        // instance has the class that was called.
        return box_borrowable(type, std::move(std::get<i18n::TextCatalog>(built))).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* text_catalog_format(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[2];
        // Of the two parameters one is required, so format("greeting") binds and formats the
        // message without an attribute.
        if (!bind_fastcall(kFormatParams.params("format()", 1), args, nargs, kwnames, a)) return nullptr;
        // The borrow lives in this local until the lambda returns, which covers the formatting
        // call that reads through it.
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        std::string_view message_id;
        std::optional<std::string_view> attribute;
        if (!convert_arg("message_id", [&] { return to_str_view(a[0], message_id); })) return nullptr;
        if (!convert_arg("attribute", [&] { return to_opt_str_view(a[1], attribute); })) return nullptr;
        // Gives either the text or an error; the error becomes a ValueError, as in the
        // constructor.
        auto text = i18n::format_text_message(*catalog, message_id, attribute);
        if (auto* error = std::get_if<i18n::TextCatalogError>(&text)) {
          return raise_message(PyExc_ValueError, error->message);
        }
        return str_of(std::get<std::string>(text)).release();
      },
      static_cast<PyObject*>(nullptr));
}

// An entry with id "login", no value and the one attribute "title" becomes ("login", False,
// ["title"]).
Ref catalog_entry_into_py(const i18n::TextCatalogEntry& entry) {
  return tuple_of(str_of(entry.message_id), bool_of(entry.has_value), string_list_of(entry.attributes));
}

PyObject* text_catalog_entries(PyObject* self, PyObject*) {
  return guarded(
      [&]() -> PyObject* {
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        // Builds a new list on each call, so a caller that changes it leaves the catalog as it
        // was.
        return list_of(catalog->entries, catalog_entry_into_py).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* text_catalog_origin(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        return str_of(catalog->origin).release();
      },
      static_cast<PyObject*>(nullptr));
}

// A method's flags must match its C signature: `entries` takes no arguments, while `format` has
// the fastcall form and needs as_pycfunction to fit the table's pointer type. The row of nulls
// ends the table.
PyMethodDef text_catalog_methods[] = {
    {"entries", &text_catalog_entries, METH_NOARGS, "entries($self)\n--\n\n"},
    {"format", as_pycfunction<&text_catalog_format>(), METH_FASTCALL | METH_KEYWORDS,
     "format($self, message_id, attribute=None)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// The null setter makes `origin` read-only from Python.
PyGetSetDef text_catalog_getset[] = {
    {"origin", &text_catalog_origin, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

OnceObject text_catalog_cell;

// Builds the class on the first call and returns the same object afterwards. The instance size and
// the dealloc function both name Borrowable<i18n::TextCatalog>, matching what box_borrowable
// stores; change them together.
PyObject* text_catalog_type() {
  return text_catalog_cell.get([] {
    ClassSpec spec{"builtins.TextCatalog",
                   "TextCatalog(locale, source, origin)\n--\n\n"
                   "A checked expression-free source unit kept for compatibility.",
                   static_cast<int>(sizeof(Boxed<Borrowable<i18n::TextCatalog>>)),
                   false,
                   true,
                   nullptr,
                   {}};
    spec.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&text_catalog_new)});
    spec.slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&boxed_dealloc<Borrowable<i18n::TextCatalog>>)});
    spec.slots.push_back({Py_tp_methods, text_catalog_methods});
    spec.slots.push_back({Py_tp_getset, text_catalog_getset});
    return build_class(std::move(spec));
  });
}

}  // namespace

// Registers the getter and not a type object, so the class is built when the getter is first
// called.
VELTO_PY_REGISTER(register_class({"TextCatalog", &text_catalog_type}));

}  // namespace velto::py
