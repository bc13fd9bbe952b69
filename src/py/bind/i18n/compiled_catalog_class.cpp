// CompiledCatalog: the state loaded from a compile, immutable, so any
// number of threads may call it at once; its compile-result text is written
// from it on demand.
#include <optional>
#include <string_view>

#include "i18n/artifact/browser_parser_artifact.h"
#include "i18n/runtime/browser_artifact.h"
#include "i18n/runtime/catalog_document.h"
#include "i18n/runtime/message_resolution.h"
#include "i18n/runtime/resolve_documents.h"
#include "platform/object_pool.h"
#include "py/bind/i18n/compiled_catalog_values.h"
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

using CatalogBorrow = SharedBorrow<CompiledCatalogValue>;

// Gives shared access to the catalog value inside `self`, so several calls can hold it at once. An
// empty result means that an exception is already set, and the callers simply return null.
CatalogBorrow borrow_self(PyObject* self) {
  PyObject* type = compiled_catalog_type();
  if (!type) return {};
  return CatalogBorrow::extract(self, type, "CompiledCatalog");
}

// The arguments of format and resolve_json, converted in signature order.
struct MessageCall {
  // All the fields are views into the caller's str objects, so a MessageCall must not outlive the
  // Python call that filled it.
  std::string_view locale;
  std::string_view message_id;
  // Stays at the empty JSON object when the caller leaves the argument out, since
  // convert_message_args then does not write to it.
  std::string_view args_json = "{}";
  // Empty means that the message itself is wanted and no attribute of it was named.
  std::optional<std::string_view> attribute;
};

// Declared ahead because read_message_call uses it before its definition.
bool convert_message_args(PyObject* const* a, MessageCall& call);

// The position of a name is its index in the `a` array of the function that uses the list. In
// kMessageParams `attribute` is a[3]; in kRichParams slot_names_json takes index 3 and `attribute`
// moves to a[4]. Reordering names means changing those indexes too.
constexpr ParamList<4> kMessageParams{{"locale", "message_id", "args_json", "attribute"}};
constexpr ParamList<5> kRichParams{{"locale", "message_id", "args_json", "slot_names_json", "attribute"}};
constexpr ParamList<2> kBrowserParams{{"locale", "request_json"}};
constexpr ParamList<1> kLocaleParams{{"locale"}};

// Shared front half of format and resolve_json: match the arguments, borrow the catalog, fill
// `call`. The returned borrow must be kept until the runtime call has finished, because the state
// is reached through it.
CatalogBorrow read_message_call(const char* method, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames, MessageCall& call) {
  PyObject* a[4];
  // Two of the four names are required. A call such as format("en", "greeting") fills a[0] and
  // a[1] and leaves a[2] null, which convert_message_args tests for.
  if (!bind_fastcall(kMessageParams.params(method, 2), args, nargs, kwnames, a)) return {};
  CatalogBorrow catalog = borrow_self(self);
  if (!catalog || !convert_message_args(a, call)) return {};
  return catalog;
}

// Converts in signature order and stops at the first failure, so one exception is raised and it
// names the leftmost bad argument. Fields after that one keep their defaults.
bool convert_message_args(PyObject* const* a, MessageCall& call) {
  if (!convert_arg("locale", [&] { return to_str_view(a[0], call.locale); })) return false;
  if (!convert_arg("message_id", [&] { return to_str_view(a[1], call.message_id); })) return false;
  // A null slot means the argument was omitted, and the default "{}" stands. An explicit None is
  // not null, so it goes through the str conversion like any other object.
  if (a[2] && !convert_arg("args_json", [&] { return to_str_view(a[2], call.args_json); })) return false;
  return convert_arg("attribute", [&] { return to_opt_str_view(a[3], call.attribute); });
}

// Joins the two outcomes of a text-producing call. On failure the exception is set and an empty
// Ref comes back, whose release() gives null; callers can therefore chain release() without a test
// of their own.
Ref text_or_raise(i18n::I18nResult<std::string>&& result) {
  if (!result) {
    raise_i18n_compile_error(std::move(result.error()));
    return Ref();
  }
  return str_of(result.value());
}

PyObject* compiled_catalog_format(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        MessageCall call;
        CatalogBorrow catalog = read_message_call("format()", self, args, nargs, kwnames, call);
        if (!catalog) return nullptr;
        // A buffer kept between calls: the text goes straight into the new str.
        auto buffer = platform::shared_pool<std::string>().take();
        // `buffer` must stay in scope as long as `text` is used, since this is only a reference
        // into it.
        std::string& text = *buffer;
        // The text goes to the last argument and the return value is an optional error, so an
        // empty return is success.
        auto error = i18n::runtime::format_message_text(*catalog->state, call.locale, call.message_id, call.args_json,
                                                        call.attribute, text);
        // Declared before the branch so that success and failure both run on to the capacity check
        // below. Returning early from the error branch would skip it and could leave a very large
        // string in the pool.
        Ref out;
        if (error) {
          raise_i18n_compile_error(std::move(*error));
        } else {
          out = str_of(text);
        }
        // A rare huge message does not stay in the pool.
        constexpr std::size_t kKeptCapacity = 1 << 16;
        // The limit is 65536 bytes: a capacity of exactly 65536 is kept, 70000 is given up.
        // Swapping with a temporary hands the memory to an object that dies at the end of the
        // statement, whereas clear() would normally keep it. This must come after `out` is built,
        // since it empties `text`.
        if (text.capacity() > kKeptCapacity) std::string().swap(text);
        // Passes ownership of the str to the interpreter, or gives null if the error branch left
        // `out` empty.
        return out.release();
      },
      static_cast<PyObject*>(nullptr));
}

// Takes the same arguments and defaults as format, but the runtime returns its text in a result
// object, so text_or_raise does the rest and no pooled buffer is involved.
PyObject* compiled_catalog_resolve_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        MessageCall call;
        CatalogBorrow catalog = read_message_call("resolve_json()", self, args, nargs, kwnames, call);
        if (!catalog) return nullptr;
        return text_or_raise(i18n::runtime::resolve_json(*catalog->state, call.locale, call.message_id, call.args_json,
                                                         call.attribute))
            .release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* compiled_catalog_resolve_rich_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                             PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[5];
        // Four of the five names are required, so only `attribute` may be left out. That is why
        // args_json is converted below without the null test it needs in convert_message_args.
        if (!bind_fastcall(kRichParams.params("resolve_rich_json()", 4), args, nargs, kwnames, a)) return nullptr;
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        std::string_view locale, message_id, args_json, slot_names_json;
        std::optional<std::string_view> attribute;
        if (!convert_arg("locale", [&] { return to_str_view(a[0], locale); })) return nullptr;
        if (!convert_arg("message_id", [&] { return to_str_view(a[1], message_id); })) return nullptr;
        if (!convert_arg("args_json", [&] { return to_str_view(a[2], args_json); })) return nullptr;
        if (!convert_arg("slot_names_json", [&] { return to_str_view(a[3], slot_names_json); })) return nullptr;
        if (!convert_arg("attribute", [&] { return to_opt_str_view(a[4], attribute); })) return nullptr;
        return text_or_raise(i18n::runtime::resolve_rich_json(*catalog->state, locale, message_id, args_json,
                                                              slot_names_json, attribute))
            .release();
      },
      static_cast<PyObject*>(nullptr));
}

// The second parameter is unused, as METH_NOARGS functions receive null there. Writing the
// document has no error result to check, so the text becomes a str directly.
PyObject* compiled_catalog_artifact_json(PyObject* self, PyObject*) {
  return guarded(
      [&]() -> PyObject* {
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        // Written afresh from the immutable state on each call: the text of a
        // large project is several times its runtime, so it is not kept.
        return str_of(i18n::runtime::write_catalog_document(*catalog->state)).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* compiled_catalog_browser_artifact_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                                 PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[2];
        // Both arguments are required, so neither slot needs a null test before its conversion.
        if (!bind_fastcall(kBrowserParams.params("browser_artifact_json()", 2), args, nargs, kwnames, a)) {
          return nullptr;
        }
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        std::string_view locale, request_json;
        if (!convert_arg("locale", [&] { return to_str_view(a[0], locale); })) return nullptr;
        if (!convert_arg("request_json", [&] { return to_str_view(a[1], request_json); })) return nullptr;
        // The whole state is passed along with the locale and the request; any error in the result
        // is raised by text_or_raise.
        return text_or_raise(i18n::build_browser_artifact(*catalog->state, locale, request_json)).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* compiled_catalog_browser_parser_artifact_json(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                                        PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[1];
        if (!bind_fastcall(kLocaleParams.params("browser_parser_artifact_json()", 1), args, nargs, kwnames, a)) {
          return nullptr;
        }
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        std::string_view locale;
        if (!convert_arg("locale", [&] { return to_str_view(a[0], locale); })) return nullptr;
        // A reference into the borrowed value, valid while `catalog` is in scope. Only the format
        // registry and its revision are used from it, so this artifact is built without the
        // catalog's messages being passed in.
        const auto& state = *catalog->state;
        return text_or_raise(i18n::build_browser_parser_artifact(state.formats, state.formats_revision, locale))
            .release();
      },
      static_cast<PyObject*>(nullptr));
}

// The borrow serves only to check `self`; the number is a constant and is not read from the state.
PyObject* get_schema_version(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        return int_of(1).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Makes a new str from the state on each access. The unused second parameter is the closure
// pointer, which is null in the getset table.
PyObject* get_revision(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        return str_of(catalog->state->revision).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Returns the same revision that browser_parser_artifact_json passes on together with the formats.
PyObject* get_formats_revision(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        auto catalog = borrow_self(self);
        if (!catalog) return nullptr;
        return str_of(catalog->state->formats_revision).release();
      },
      static_cast<PyObject*>(nullptr));
}

// CPython calls a function with these two flags as (self, args, nargs, kwnames), the form that
// bind_fastcall consumes; the flags and that parameter list must change together.
constexpr int kFast = METH_FASTCALL | METH_KEYWORDS;

// Makes a table row from one name: format_number becomes the Python name "format_number" and the
// function compiled_catalog_format_number, and the signature literal is joined with the `--`
// marker. A row therefore compiles only if a function with that exact name is declared.
#define VELTO_VALUE_METHOD(name, signature) \
  { #name, as_pycfunction < &compiled_catalog_##name>(), kFast, signature "\n--\n\n" }

// The signatures are documentation that CPython shows; they do not enforce anything. What a call
// accepts is decided by the parameter lists and required counts in the functions, so a change to a
// default or a name has to be made in both places. `$self` marks the bound object, which is left
// out when the signature of a bound method is shown.
PyMethodDef compiled_catalog_methods[] = {
    {"artifact_json", &compiled_catalog_artifact_json, METH_NOARGS, "artifact_json($self)\n--\n\n"},
    {"browser_artifact_json", as_pycfunction<&compiled_catalog_browser_artifact_json>(), kFast,
     "browser_artifact_json($self, locale, request_json)\n--\n\n"},
    {"browser_parser_artifact_json", as_pycfunction<&compiled_catalog_browser_parser_artifact_json>(), kFast,
     "browser_parser_artifact_json($self, locale)\n--\n\n"},
    {"format", as_pycfunction<&compiled_catalog_format>(), kFast,
     "format($self, locale, message_id, args_json=\"{}\", attribute=None)\n--\n\n"},
    {"resolve_json", as_pycfunction<&compiled_catalog_resolve_json>(), kFast,
     "resolve_json($self, locale, message_id, args_json=\"{}\", attribute=None)\n--\n\n"},
    {"resolve_rich_json", as_pycfunction<&compiled_catalog_resolve_rich_json>(), kFast,
     "resolve_rich_json($self, locale, message_id, args_json, slot_names_json, attribute=None)\n--\n\n"},
    VELTO_VALUE_METHOD(format_number, "format_number($self, locale, profile, value)"),
    VELTO_VALUE_METHOD(parse_number_json, "parse_number_json($self, locale, profile, input)"),
    VELTO_VALUE_METHOD(format_percent, "format_percent($self, locale, profile, value)"),
    VELTO_VALUE_METHOD(parse_percent_json, "parse_percent_json($self, locale, profile, input)"),
    VELTO_VALUE_METHOD(format_currency, "format_currency($self, locale, profile, value, currency)"),
    VELTO_VALUE_METHOD(format_date, "format_date($self, locale, profile, year, month, day)"),
    VELTO_VALUE_METHOD(parse_date_json, "parse_date_json($self, locale, profile, input)"),
    VELTO_VALUE_METHOD(parse_date_segments_json, "parse_date_segments_json($self, locale, profile, year, month, day)"),
    VELTO_VALUE_METHOD(format_time, "format_time($self, locale, profile, hour, minute, second, nanosecond)"),
    VELTO_VALUE_METHOD(parse_time_json, "parse_time_json($self, locale, profile, input)"),
    VELTO_VALUE_METHOD(parse_time_segments_json,
                       "parse_time_segments_json($self, locale, profile, hour, minute, second, day_period)"),
    VELTO_VALUE_METHOD(format_datetime,
                       "format_datetime($self, locale, profile, year, month, day, hour, minute, second, nanosecond, "
                       "time_zone, offset_seconds, epoch_seconds)"),
    VELTO_VALUE_METHOD(parse_datetime_json, "parse_datetime_json($self, locale, profile, input)"),
    VELTO_VALUE_METHOD(parse_datetime_segments_json,
                       "parse_datetime_segments_json($self, locale, profile, year, month, day, hour, minute, second, "
                       "day_period)"),
    VELTO_VALUE_METHOD(format_relative_time, "format_relative_time($self, locale, profile, value, unit)"),
    VELTO_VALUE_METHOD(format_list, "format_list($self, locale, profile, values)"),
    VELTO_VALUE_METHOD(format_unit, "format_unit($self, locale, profile, value, unit)"),
    {nullptr, nullptr, 0, nullptr},
};

#undef VELTO_VALUE_METHOD

// The setter column is null in each row, so the three attributes are read-only and assigning to
// one raises AttributeError. The null row ends the table.
PyGetSetDef compiled_catalog_getset[] = {
    {"schema_version", &get_schema_version, nullptr, nullptr, nullptr},
    {"revision", &get_revision, nullptr, nullptr, nullptr},
    {"formats_revision", &get_formats_revision, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

OnceObject compiled_catalog_cell;

}  // namespace

// Sits outside the unnamed namespace because the value methods, defined elsewhere, need the same
// type to check their `self`. The type is built once and kept in the cell; callers must handle
// null, which means that building it failed.
PyObject* compiled_catalog_type() {
  return compiled_catalog_cell.get([] {
    ClassSpec spec{"builtins.CompiledCatalog",
                   "Immutable checked project catalog and runtime.",
                   static_cast<int>(sizeof(Boxed<Borrowable<CompiledCatalogValue>>)),
                   false,
                   false,
                   nullptr,
                   {}};
    // The deallocator's template argument must name the same boxed type as the size in the spec
    // and the value boxed by new_compiled_catalog. No Py_tp_new slot is added here, as instances
    // are made by that function.
    spec.slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&boxed_dealloc<Borrowable<CompiledCatalogValue>>)});
    spec.slots.push_back({Py_tp_methods, compiled_catalog_methods});
    spec.slots.push_back({Py_tp_getset, compiled_catalog_getset});
    return build_class(std::move(spec));
  });
}

// Moves the value into a new Python object. If the type cannot be built the result is an empty
// Ref, so compile() hands null back to the interpreter.
Ref new_compiled_catalog(CompiledCatalogValue value) {
  PyObject* type = compiled_catalog_type();
  if (!type) return Ref();
  return box_borrowable(reinterpret_cast<PyTypeObject*>(type), std::move(value));
}

// As with the other class, the function is registered and the type itself is built when it is
// first asked for.
VELTO_PY_REGISTER(register_class({"CompiledCatalog", &compiled_catalog_type}));

}  // namespace velto::py
