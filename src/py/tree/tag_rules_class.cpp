// TagRules: the caller's validation rules for one tag. Identity comparison.
#include "py/core/args.h"
#include "py/core/once_cell.h"
#include "py/core/registry.h"
#include "py/tree/conv.h"
#include "template_parser/debug_form.h"

namespace velto::py::tree {

namespace dbg = template_parser::debug;

namespace {

// Builds the Python class for one tag's validation rules on top of a C++ `tp::TagRules` value. The
// constructor binds up to five arguments, converts each into a local `tp::TagRules`, and moves the
// finished value into a new Python object. The getters and the repr read that held value and turn
// it back into Python objects or text. Other C++ code takes the value out again through
// `tag_rules_from_py`, which checks against the same type object that `tag_rules_type` supplies
// for registration.
constexpr std::array<const char*, 5> kParams = {"allowed_attrs", "required_attrs", "allowed_slots", "required_slots",
                                                "slot_data_fields"};

// Converts a sequence of string sequences, so `[["id", "c-id"], ["data"]]` gives two inner vectors
// of sizes two and one. `out` is cleared first and filled item by item, so after a false return it
// may hold only the leading groups and must not be used.
bool nested_string_lists(PyObject* o, std::vector<std::vector<std::string>>& out) {
  out.clear();
  return for_each_in_sequence(
      o, [&](std::size_t n) { out.reserve(n); },
      [&](PyObject* item) {
        std::vector<std::string> inner;
        if (!to_string_list(item, inner)) return false;
        out.push_back(std::move(inner));
        return true;
      });
}

// Converts the dict in two stages: entries gather in a local vector, and `rules` is touched only
// after every key and value has converted. A failure halfway therefore leaves `rules` as it was.
// None is refused too, since it is not a dict.
bool slot_data_fields_from(PyObject* o, tp::TagRules& rules) {
  if (!PyDict_Check(o)) return cannot_convert(o, "dict");
  // Hold the dict's items: a value's conversion may run Python code.
  Ref items = Ref::steal(PyDict_Items(o));
  if (!items) return false;
  Py_ssize_t n = PyList_GET_SIZE(items.get());
  std::vector<std::pair<std::string, std::vector<std::string>>> entries;
  entries.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    // `pair`, `key` and `value` are borrowed references, kept alive by the list in `items`. They
    // would dangle if `items` were released inside the loop.
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    PyObject* key = PyTuple_GET_ITEM(pair, 0);
    PyObject* value = PyTuple_GET_ITEM(pair, 1);
    std::string k;
    std::vector<std::string> fields;
    if (!to_string(key, k) || !to_string_list(value, fields)) return false;
    entries.emplace_back(std::move(k), std::move(fields));
  }
  rules.set_slot_data_fields(std::move(entries));
  return true;
}

// A parameter without a default in the data model still refuses None.
bool refuse_none(PyObject* o) {
  // The required lists are plain vectors with no state for None, unlike the optional allowed
  // lists. Callers test for a null argument first, so an omitted argument never reaches this
  // check.
  if (o == Py_None) return cannot_convert(o, "Sequence");
  return true;
}

// Sorts each argument into three cases: omitted (null slot), None, or a value to convert. The
// first failed conversion returns null and drops the half-filled `v`, so Python never sees a
// partly built object.
PyObject* tag_rules_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        // Slots follow the order of `kParams`, so `a[3]` is `required_slots`. Reordering one means
        // reordering the other and the blocks below.
        PyObject* a[5];
        Params p{"TagRules.__new__()", kParams.data(), 5, 0, 5};
        if (!bind_tuple(p, args, kwargs, a)) return nullptr;
        tp::TagRules v;
        // Omitted and None both leave the optional unset, while an empty list sets it to an empty
        // vector. The two differ in meaning: unset allows any attribute, empty allows none.
        if (a[0] && a[0] != Py_None) {
          std::vector<std::vector<std::string>> allowed;
          if (!convert_arg("allowed_attrs", [&] { return nested_string_lists(a[0], allowed); })) return nullptr;
          v.allowed_attrs = std::move(allowed);
        }
        if (a[1] && !convert_arg("required_attrs",
                                 [&] { return refuse_none(a[1]) && nested_string_lists(a[1], v.required_attrs); })) {
          return nullptr;
        }
        if (a[2] && a[2] != Py_None) {
          // Converting into a local first means the optional is set only once the whole list has
          // succeeded.
          std::vector<std::string> slots;
          if (!convert_arg("allowed_slots", [&] { return to_string_list(a[2], slots); })) return nullptr;
          v.allowed_slots = std::move(slots);
        }
        if (a[3] && !convert_arg("required_slots",
                                 [&] { return refuse_none(a[3]) && to_string_list(a[3], v.required_slots); })) {
          return nullptr;
        }
        if (a[4] && !convert_arg("slot_data_fields", [&] { return slot_data_fields_from(a[4], v); })) {
          return nullptr;
        }
        // Passing on `type` rather than the base class lets a Python subclass get an instance of
        // itself. `release` hands the new reference to the interpreter.
        return hold(type, std::move(v)).release();
      },
      static_cast<PyObject*>(nullptr));
}

void write_nested(std::string& out, const std::vector<std::vector<std::string>>& lists) {
  dbg::write_list(out, lists, dbg::write_string_list);
}

// Unset optionals print as `None` and set ones are wrapped in `Some(...)`, so an empty allowed
// list stays distinguishable from an unset one.
void write_tag_rules_repr(std::string& out, const tp::TagRules& r) {
  out += "TagRules(allowed_attrs=";
  if (r.allowed_attrs) {
    out += "Some(";
    write_nested(out, *r.allowed_attrs);
    out += ')';
  } else {
    out += "None";
  }
  out += ", required_attrs=";
  write_nested(out, r.required_attrs);
  out += ", allowed_slots=";
  if (r.allowed_slots) {
    out += "Some(";
    dbg::write_string_list(out, *r.allowed_slots);
    out += ')';
  } else {
    out += "None";
  }
  out += ", required_slots=";
  dbg::write_string_list(out, r.required_slots);
  out += ", slot_data_fields={";
  // The separator goes before each entry but the first, so two keys give one comma and an empty
  // map prints `{}`.
  bool first = true;
  for (const auto& [key, fields] : r.slot_data_fields) {
    if (!first) out += ", ";
    first = false;
    dbg::write_str(out, key);
    out += ": ";
    dbg::write_string_list(out, fields);
  }
  out += "})";
}

Ref nested_into_py(const std::vector<std::vector<std::string>>& lists) {
  return list_of(lists, [](const std::vector<std::string>& l) { return string_list_of(l); });
}

PyObject* get_allowed_attrs(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        const auto& r = held<tp::TagRules>(self);
        if (!r.allowed_attrs) Py_RETURN_NONE;
        return nested_into_py(*r.allowed_attrs).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* get_required_attrs(PyObject* self, void*) {
  return guarded([&] { return nested_into_py(held<tp::TagRules>(self).required_attrs).release(); },
                 static_cast<PyObject*>(nullptr));
}

PyObject* get_allowed_slots(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        const auto& r = held<tp::TagRules>(self);
        if (!r.allowed_slots) Py_RETURN_NONE;
        return string_list_of(*r.allowed_slots).release();
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* get_required_slots(PyObject* self, void*) {
  return guarded([&] { return string_list_of(held<tp::TagRules>(self).required_slots).release(); },
                 static_cast<PyObject*>(nullptr));
}

// Fills a new dict on each read, so changing the result in Python does not alter the held rules.
PyObject* get_slot_data_fields(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        Ref dict = Ref::steal(PyDict_New());
        if (!dict) return nullptr;
        for (const auto& [key, fields] : held<tp::TagRules>(self).slot_data_fields) {
          Ref k = str_of(key);
          Ref v = string_list_of(fields);
          // `PyDict_SetItem` takes its own references, so `k` and `v` still release theirs at the
          // end of each pass. On failure `dict` frees the partial result.
          if (!k || !v || PyDict_SetItem(dict.get(), k.get(), v.get()) < 0) return nullptr;
        }
        return dict.release();
      },
      static_cast<PyObject*>(nullptr));
}

// The null setters make these attributes read-only from Python. The all-null last entry ends the
// table, so new attributes must go above it.
PyGetSetDef tag_rules_getset[] = {
    {"allowed_attrs", &get_allowed_attrs, nullptr,
     const_cast<char*>(
         "Allowed attributes. List of lists where inner lists mean \"one of\" (mutually exclusive).\n"
         "- If `None`, any attributes allowed.\n"
         "- If `Some(vec![])`, no attributes allowed.\n"
         "- If `Some([[\"c-name\", \"name\"]])`, the tag can have either \"c-name\" OR \"name\", but not both.\n"
         "- If `Some([[\"c-name\", \"name\"], [\"data\"]])`, the tag can have either \"c-name\" OR \"name\", but "
         "not both,\n"
         "  and can have \"data\" as well."),
     nullptr},
    {"required_attrs", &get_required_attrs, nullptr,
     const_cast<char*>("Required attributes. List of lists where inner lists mean \"one of\"\n"
                       "(at least one from each inner list must be present).\n"
                       "- If `[]`, no attributes required.\n"
                       "- If `[[\"id\", \"c-id\"]]`, at least one of \"id\" or \"c-id\" must be present.\n"
                       "- If `[[\"id\", \"c-id\", \"c-bind\"], [\"data\"]]`, at least one of \"id\" or \"c-id\" or "
                       "\"c-bind\" must be present,\n"
                       "  and \"data\" can be present as well."),
     nullptr},
    {"allowed_slots", &get_allowed_slots, nullptr,
     const_cast<char*>(
         "Allowed slot names (for `<c-fill>` tags).\n"
         "- If `None`, any slot names allowed.\n"
         "- If `Some(vec![])`, no slots allowed (component cannot have fills).\n"
         "- If `Some(vec![\"default\", \"footer\"])`, only \"default\" and \"footer\" slots are allowed."),
     nullptr},
    {"required_slots", &get_required_slots, nullptr,
     const_cast<char*>("Required slot names.\n"
                       "- If `[]`, no slots required.\n"
                       "- If `vec![\"default\"]`, the \"default\" slot must be present (either as explicit `<c-fill "
                       "name=\"default\">` or as body content).\n"
                       "- If `vec![\"default\", \"footer\"]`, both \"default\" and \"footer\" slots must be present."),
     nullptr},
    {"slot_data_fields", &get_slot_data_fields, nullptr,
     const_cast<char*>("Statically known slot-data fields, keyed by slot name.\n"
                       "- A missing slot key means its data shape is unknown and is not checked.\n"
                       "- A present key with an empty list means the slot has a known empty shape.\n"
                       "- Explicit fields in a direct `<c-fill data=\"{ ... }\">` binding must\n"
                       "  belong to the effective statically named slot's list."),
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

OnceObject tag_rules_cell;

}  // namespace

// Returns null on failure, which callers must check. The reference belongs to the cell, so callers
// do not release it.
PyObject* tag_rules_type() {
  return tag_rules_cell.get([] {
    TreeClassSpec s;
    s.qualified_name = "builtins.TagRules";
    // CPython reads the text up to the `--` marker as the call signature and the rest as the
    // docstring. The leading name must match the type's name for that split to work.
    s.doc =
        "TagRules(allowed_attrs=None, required_attrs=..., allowed_slots=None, required_slots=..., "
        "slot_data_fields=...)\n--\n\n"
        "Attribute validation rules for special tags\n\n"
        "Used to define custom attribute validation rules for user-defined tags.\n\n"
        "# Examples\n\n"
        "```ignore\n"
        "from velto_core.template_parser import TagRules, parse_template\n\n"
        "rules = {\n"
        "    \"my-tag\": TagRules(\n"
        "        allowed_attrs=[[\"id\", \"c-id\"]],\n"
        "        required_attrs=[[\"id\", \"c-id\"]],\n"
        "        allowed_slots=[\"default\"],\n"
        "        required_slots=[\"default\"],\n"
        "        slot_data_fields={},\n"
        "    ),\n"
        "}\n"
        "template = parse_template('<my-tag id=\"test\"></my-tag>', user_rules=rules)\n"
        "```";
    s.basicsize = static_cast<int>(sizeof(HeldObject));
    s.getset = tag_rules_getset;
    s.tp_new = &tag_rules_new;
    s.repr = &record_repr<tp::TagRules, write_tag_rules_repr>;
    // Must name the same C++ type that `hold` stores and `held` reads, and must run before the
    // spec is moved into the build.
    holds<tp::TagRules>(s);
    return build_tree_class(std::move(s));
  });
}

// Copies the rules out, so `out` does not depend on `obj` staying alive. The instance check has to
// come before `held`, which reads the object as a holder of `tp::TagRules`. On a false return
// `out` is unchanged.
bool tag_rules_from_py(PyObject* obj, tp::TagRules& out) {
  PyObject* type = tag_rules_type();
  if (!type) return false;
  if (!is_instance(obj, type)) return cannot_convert(obj, "TagRules");
  out = held<tp::TagRules>(obj);
  return true;
}

VELTO_PY_REGISTER(register_class({"TagRules", &tag_rules_type}));

}  // namespace velto::py::tree
