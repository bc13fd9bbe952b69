// Template, the TemplateElement enum with its three variant classes and the
// Node enum with its two: the recursive part of the tree.
#include "py/core/args.h"
#include "py/core/once_cell.h"
#include "py/core/registry.h"
#include "py/core/type_builder.h"
#include "py/tree/conv.h"
#include "template_parser/debug_form.h"

namespace velto::py::tree {

namespace dbg = template_parser::debug;

namespace {

// ---------------------------------------------------------------- Template

constexpr std::array<const char*, 4> kTemplateParams = {"elements", "comments", "used_variables", "slots"};

// `comments` and `slots` take None for an empty list.
template <class T>
bool take_list_or_none(const char* name, PyObject* obj, T& out) {
  // None is caught before take_arg sees it and resets `out` to an empty value; anything else takes
  // the ordinary conversion path with its error.
  if (obj == Py_None) {
    out = T();
    return true;
  }
  return take_arg(name, obj, out);
}

// Builds a Template from Python arguments: bind the four into `a`, convert each into a plain C++
// record, then wrap that record in an instance of `type`. No Python object is made until the whole
// record has been filled.
PyObject* template_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[4];
        Params p{"Template.__new__()", kTemplateParams.data(), 4, 4, 4};
        if (!bind_tuple(p, args, kwargs, a)) return nullptr;
        tp::Template v;
        // The || chain converts in parameter order and stops at the first failure, so the error
        // reported belongs to the first bad argument. None is special for comments and slots
        // alone; elements and used_variables go straight to take_arg.
        if (!take_arg("elements", a[0], v.elements) || !take_list_or_none("comments", a[1], v.comments) ||
            !take_arg("used_variables", a[2], v.used_variables) || !take_list_or_none("slots", a[3], v.slots)) {
          return nullptr;
        }
        return hold(type, std::move(v)).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Passed to record_repr by template_type. It prints elements, used_variables and slots; the
// comments of the template are left out of the text.
void write_template_repr(std::string& out, const tp::Template& t) {
  out += "Template(elements=";
  dbg::write_list(out, t.elements, dbg::write_element);
  out += ", used_variables=";
  dbg::write_tokens(out, t.used_variables);
  out += ", slots=";
  dbg::write_list(out, t.slots, dbg::write_slot);
  out += ')';
}

// Every setter here is null, so the four attributes are read-only from Python. The all-null row
// ends the table, as CPython requires.
PyGetSetDef template_getset[] = {
    {"elements", &get_field<tp::Template, &tp::Template::elements>, nullptr,
     const_cast<char*>("The elements in the template"), nullptr},
    {"comments", &get_field<tp::Template, &tp::Template::comments>, nullptr,
     const_cast<char*>("All comments found in the template at any nesting level."), nullptr},
    {"used_variables", &get_field<tp::Template, &tp::Template::used_variables>, nullptr,
     const_cast<char*>("Context variables that this Template needs (used variables from all tags and expressions)"),
     nullptr},
    {"slots", &get_field<tp::Template, &tp::Template::slots>, nullptr,
     const_cast<char*>("All slots defined by `<c-slot>` tags (with static names) found in the template (at any "
                       "nesting level)"),
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

OnceObject template_cell;

// --------------------------------------------------------- TemplateElement

constexpr const char* kElementVariantNames[] = {"Node", "Expr", "Text"};
// Variant classes indexed by the numeric value of TemplateElement::Kind. The entries stay null
// until build_element_classes has run, so code that reads this table must call
// template_element_type() first.
PyObject* element_variant_types[3] = {nullptr, nullptr, nullptr};

// Set on the base class. It puts "TemplateElement::" before the text of the payload, so a text
// element reads "TemplateElement::Text(...)".
PyObject* element_repr(PyObject* self) {
  return guarded(
      [&] {
        const auto& e = held<tp::TemplateElement>(self);
        std::string out = "TemplateElement::";
        dbg::write_element(out, e);  // "Node(...)", "Expr(...)" or "Text(...)"
        return str_of(out).release();
      },
      static_cast<PyObject*>(nullptr));
}

// The element's value, read in place: `self` holds `e`.
Ref element_payload(const tp::TemplateElement& e, PyObject* self) {
  // `self` is passed on as the object that contains the payload. For a node this makes
  // node_into_py take its hold_view branch instead of copying the whole subtree.
  switch (e.kind()) {
    case tp::TemplateElement::Kind::Node: return node_into_py(e.as_node(), self);
    case tp::TemplateElement::Kind::Expr: return Conv<tp::Expr>::to(e.as_expr(), self);
    case tp::TemplateElement::Kind::Text: return Conv<tp::Text>::to(e.as_text(), self);
  }
  return Ref();
}

// Shared by the `_0` attribute and by element_item, so `e._0` and `e[0]` give the same payload.
// Nothing is cached here: each access converts again.
PyObject* element_get_0(PyObject* self, void*) {
  return guarded([&] { return element_payload(held<tp::TemplateElement>(self), self).release(); },
                 static_cast<PyObject*>(nullptr));
}

// An element wraps exactly one payload, whatever its kind, so the length needs no look at `self`.
Py_ssize_t element_len(PyObject*) { return 1; }

PyObject* element_item(PyObject* self, Py_ssize_t i) {
  // The IndexError also ends iteration. Python's sequence fallback for iter() asks for items 0, 1
  // and so on until this error, so a loop over an element yields one payload and stops at index 1.
  if (i != 0) {
    PyErr_SetString(PyExc_IndexError, "index out of range: a TemplateElement holds one item");
    return nullptr;
  }
  return element_get_0(self, nullptr);
}

// Handles `element[key]`. The key is read as an unsigned 64-bit number, and convert_arg ties a
// conversion error to the argument name `idx`.
PyObject* element_subscript(PyObject* self, PyObject* key) {
  std::uint64_t idx = 0;
  if (!convert_arg("idx", [&] { return to_u64(key, idx); })) return nullptr;
  // element_item only tells zero from nonzero, so each other index is folded to 1. Key 5, or one
  // too large for Py_ssize_t, thus ends in the same IndexError without a narrowing cast.
  return element_item(self, idx == 0 ? 0 : 1);
}

// Constructor shared by the three variant classes. K picks the name used in argument errors, while
// Payload decides what is converted and stored.
template <tp::TemplateElement::Kind K, class Payload>
PyObject* element_variant_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        static constexpr std::array<const char*, 1> names = {"_0"};
        static constexpr const char* kDisplay[] = {"TemplateElement_Node.__new__()", "TemplateElement_Expr.__new__()",
                                                   "TemplateElement_Text.__new__()"};
        PyObject* a[1];
        // K's numeric value is the index, so kDisplay must keep the order of the Kind enumerators,
        // as must the other tables indexed by kind.
        Params p{kDisplay[static_cast<int>(K)], names.data(), 1, 1, 1};
        if (!bind_tuple(p, args, kwargs, a)) return nullptr;
        Payload payload{};
        if (!take_arg("_0", a[0], payload)) return nullptr;
        // The kind of the element follows from the payload's type, not from K. The pairs given in
        // build_element_classes must therefore agree, or an object's class and its e.kind() would
        // differ.
        tp::TemplateElement e{std::move(payload)};
        return hold(type, std::move(e)).release();
      },
      static_cast<PyObject*>(nullptr));
}

// `_0` is also the name in __match_args__, so the pattern `case TemplateElement.Text(t)` reads
// this getter and binds the payload to t.
PyGetSetDef element_variant_getset[] = {
    {"_0", &element_get_0, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

OnceObject element_cell;

// Sets the tuple that Python's class patterns use to map positional sub-patterns to attributes:
// the first name serves the first position, so the order of `names` is part of the Python
// interface.
bool set_match_args(PyObject* type, std::initializer_list<const char*> names) {
  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(names.size())));
  if (!tuple) return false;
  Py_ssize_t i = 0;
  for (const char* n : names) {
    PyObject* s = PyUnicode_FromString(n);
    // Returning midway leaves later slots null. Tuple deallocation accepts that, so the Ref can
    // drop a partly filled tuple.
    if (!s) return false;
    // PyTuple_SET_ITEM steals the reference to `s`, so `s` must not be released here. It does no
    // checking, which is fine for a new tuple whose size equals the number of names.
    PyTuple_SET_ITEM(tuple.get(), i++, s);
  }
  return set_class_attr(type, "__match_args__", tuple.get());
}

// Creates the base class, then three subclasses, and hangs each on the base under its short name,
// so Python can write TemplateElement.Node. Returns a new reference to the base, or null if any
// step fails.
PyObject* build_element_classes() {
  TreeClassSpec base;
  base.qualified_name = "builtins.TemplateElement";
  base.doc = "Represents a single element in a template";
  base.basicsize = static_cast<int>(sizeof(HeldObject));
  base.repr = &element_repr;
  holds<tp::TemplateElement>(base);
  // Needed because the three variant classes below derive from this type.
  base.subclassable = true;
  Ref base_type = Ref::steal(build_tree_class(std::move(base)));
  if (!base_type) return nullptr;

  struct VariantDef {
    const char* qualified;
    const char* doc;
    newfunc ctor;
  };
  // The position in this array is also the index into kElementVariantNames and
  // element_variant_types: k = 0 makes TemplateElement_Node, sets it as `Node` and stores it in
  // entry 0.
  const VariantDef defs[3] = {
      {"builtins.TemplateElement_Node", "TemplateElement_Node(_0)\n--\n\n",
       &element_variant_new<tp::TemplateElement::Kind::Node, tp::Node>},
      {"builtins.TemplateElement_Expr", "TemplateElement_Expr(_0)\n--\n\n",
       &element_variant_new<tp::TemplateElement::Kind::Expr, tp::Expr>},
      {"builtins.TemplateElement_Text", "TemplateElement_Text(_0)\n--\n\n",
       &element_variant_new<tp::TemplateElement::Kind::Text, tp::Text>},
  };
  for (int k = 0; k < 3; ++k) {
    TreeClassSpec v;
    v.qualified_name = defs[k].qualified;
    v.doc = defs[k].doc;
    v.basicsize = static_cast<int>(sizeof(HeldObject));
    v.getset = element_variant_getset;
    v.tp_new = defs[k].ctor;
    // A variant object stores a whole TemplateElement rather than the bare payload. That gives it
    // the same layout as the base, and lets element_repr and element_get_0 read any variant with
    // held<tp::TemplateElement>.
    holds<tp::TemplateElement>(v);
    v.base = base_type.get();
    // Both item slots are needed: CPython uses mp_subscript for `obj[key]`, while
    // PySequence_GetItem and the iteration fallback go through sq_item.
    v.extra_slots = {{Py_sq_length, reinterpret_cast<void*>(&element_len)},
                     {Py_sq_item, reinterpret_cast<void*>(&element_item)},
                     {Py_mp_subscript, reinterpret_cast<void*>(&element_subscript)}};
    Ref variant = Ref::steal(build_tree_class(std::move(v)));
    if (!variant || !set_match_args(variant.get(), {"_0"}) ||
        !set_class_attr(base_type.get(), kElementVariantNames[k], variant.get())) {
      return nullptr;
    }
    element_variant_types[k] = variant.release();  // kept for the life of the process
  }
  // Reached only once all three variants are stored, so a caller that gets a non-null base can
  // rely on a full element_variant_types.
  return base_type.release();
}

// -------------------------------------------------------------------- Node

PyObject* node_variant_types[2] = {nullptr, nullptr};

// One repr for both node classes: the variant held in `n.v` decides the text, not the Python
// class. contains_fills is not printed.
PyObject* node_repr(PyObject* self) {
  return guarded(
      [&] {
        const auto& n = held<tp::Node>(self);
        std::string out;
        // Writes the fields that both node structs share, and the closing parenthesis. It is a
        // generic lambda because it is called with two different struct types.
        auto tail = [&](const auto& node) {
          out += ", used_variables=";
          dbg::write_tokens(out, node.used_variables);
          out += ", introduced_variables=";
          dbg::write_tokens(out, node.introduced_variables);
          out += ", comments=";
          dbg::write_comments(out, node.comments);
          out += ')';
        };
        if (const auto* wb = std::get_if<tp::NodeWithBody>(&n.v)) {
          out += "Node::WithBody(start_tag=";
          dbg::write_start_tag(out, wb->start_tag);
          out += ", end_tag=";
          dbg::write_end_tag(out, wb->end_tag);
          out += ", body=";
          // Recurses through the elements of the body, so the depth of calls follows the nesting
          // of the tree.
          dbg::write_template(out, wb->body);
          tail(*wb);
        } else {
          const auto& sc = std::get<tp::NodeSelfClosing>(n.v);
          out += "Node::SelfClosing(start_tag=";
          dbg::write_start_tag(out, sc.start_tag);
          tail(sc);
        }
        return str_of(out).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Sits on the base class, so both kinds of node answer `name` through the same tp::Node::name()
// call.
PyObject* node_get_name(PyObject* self, void*) {
  return guarded([&] { return str_of(held<tp::Node>(self).name()).release(); }, static_cast<PyObject*>(nullptr));
}

PyGetSetDef node_getset[] = {
    {"name", &node_get_name, nullptr, const_cast<char*>("Get the name of the node"), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Getter for member M of variant alternative V. std::get throws if the node holds the other
// alternative, so each instance belongs only in the table of the class built for V.
template <class V, auto M>
PyObject* get_node_field(PyObject* self, void*) {
  using F = std::remove_cvref_t<decltype(std::declval<V&>().*M)>;
  return guarded([&] { return Conv<F>::to(std::get<V>(held<tp::Node>(self).v).*M, self).release(); },
                 static_cast<PyObject*>(nullptr));
}

// The field name is both turned into the Python attribute name and used as the member pointer, so
// the two cannot drift apart.
#define VELTO_NODE_GETTER(V, field) \
  { #field, &get_node_field < tp::V, &tp::V::field>, nullptr, nullptr, nullptr }

PyGetSetDef with_body_getset[] = {
    VELTO_NODE_GETTER(NodeWithBody, start_tag),
    VELTO_NODE_GETTER(NodeWithBody, end_tag),
    VELTO_NODE_GETTER(NodeWithBody, body),
    VELTO_NODE_GETTER(NodeWithBody, used_variables),
    VELTO_NODE_GETTER(NodeWithBody, introduced_variables),
    VELTO_NODE_GETTER(NodeWithBody, comments),
    VELTO_NODE_GETTER(NodeWithBody, contains_fills),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyGetSetDef self_closing_getset[] = {
    VELTO_NODE_GETTER(NodeSelfClosing, start_tag),
    VELTO_NODE_GETTER(NodeSelfClosing, used_variables),
    VELTO_NODE_GETTER(NodeSelfClosing, introduced_variables),
    VELTO_NODE_GETTER(NodeSelfClosing, comments),
    VELTO_NODE_GETTER(NodeSelfClosing, contains_fills),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#undef VELTO_NODE_GETTER

// The order matters in three places: these names, the member list given to take_fields, and the
// __match_args__ names in build_node_classes. Change them together.
constexpr std::array<const char*, 7> kWithBodyParams = {
    "start_tag", "end_tag", "body", "used_variables", "introduced_variables", "comments", "contains_fills"};
constexpr std::array<const char*, 5> kSelfClosingParams = {"start_tag", "used_variables", "introduced_variables",
                                                           "comments", "contains_fills"};

PyObject* with_body_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[7];
        Params p{"Node_WithBody.__new__()", kWithBodyParams.data(), 7, 7, 7};
        if (!bind_tuple(p, args, kwargs, a)) return nullptr;
        tp::NodeWithBody v;
        // Pairs by position: a[0] is converted into start_tag under the name kWithBodyParams[0],
        // a[1] into end_tag, and so on. Swapping two members would report errors under the wrong
        // name.
        if (!take_fields<&tp::NodeWithBody::start_tag, &tp::NodeWithBody::end_tag, &tp::NodeWithBody::body,
                         &tp::NodeWithBody::used_variables, &tp::NodeWithBody::introduced_variables,
                         &tp::NodeWithBody::comments, &tp::NodeWithBody::contains_fills>(a, kWithBodyParams.data(),
                                                                                         v)) {
          return nullptr;
        }
        // Compiling and formatting a tree recurse once per level of bodies.
        if (tp::body_depth(v.body) + 1 > tp::kMaxNodeDepth) {
          PyErr_Format(PyExc_RecursionError, "template tree nested deeper than %zu levels", tp::kMaxNodeDepth);
          return nullptr;
        }
        return hold(type, tp::Node{std::move(v)}).release();
      },
      static_cast<PyObject*>(nullptr));
}

// Same steps as with_body_new for five fields. There is no `body` here, so there is no body depth
// to measure.
PyObject* self_closing_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[5];
        Params p{"Node_SelfClosing.__new__()", kSelfClosingParams.data(), 5, 5, 5};
        if (!bind_tuple(p, args, kwargs, a)) return nullptr;
        tp::NodeSelfClosing v;
        if (!take_fields<&tp::NodeSelfClosing::start_tag, &tp::NodeSelfClosing::used_variables,
                         &tp::NodeSelfClosing::introduced_variables, &tp::NodeSelfClosing::comments,
                         &tp::NodeSelfClosing::contains_fills>(a, kSelfClosingParams.data(), v)) {
          return nullptr;
        }
        return hold(type, tp::Node{std::move(v)}).release();
      },
      static_cast<PyObject*>(nullptr));
}

OnceObject node_cell;

// Same plan as build_element_classes, but the two variants have different fields, getters and
// constructors, so they are written out one by one instead of in a loop.
PyObject* build_node_classes() {
  TreeClassSpec base;
  base.qualified_name = "builtins.Node";
  base.doc =
      "Represents a node in the template tree (AST version)\n\n"
      "A node can be:\n"
      "- An HTML element: `<div>...</div>`, `<img/>`\n"
      "- A component: `<c-MyComp>...</c-MyComp>`, `<c-img/>`";
  base.basicsize = static_cast<int>(sizeof(HeldObject));
  base.getset = node_getset;
  base.repr = &node_repr;
  holds<tp::Node>(base);
  base.subclassable = true;
  Ref base_type = Ref::steal(build_tree_class(std::move(base)));
  if (!base_type) return nullptr;

  TreeClassSpec wb;
  wb.qualified_name = "builtins.Node_WithBody";
  wb.doc =
      "Node_WithBody(start_tag, end_tag, body, used_variables, introduced_variables, comments, contains_fills)"
      "\n--\n\n";
  wb.basicsize = static_cast<int>(sizeof(HeldObject));
  wb.getset = with_body_getset;
  wb.tp_new = &with_body_new;
  // Both variant classes hold the full tp::Node, as the base does, so node_repr and the `name`
  // getter work on either.
  holds<tp::Node>(wb);
  wb.base = base_type.get();
  Ref with_body = Ref::steal(build_tree_class(std::move(wb)));
  if (!with_body || !set_match_args(with_body.get(), {"start_tag", "end_tag", "body", "used_variables",
                                                      "introduced_variables", "comments", "contains_fills"})) {
    return nullptr;
  }

  TreeClassSpec sc;
  sc.qualified_name = "builtins.Node_SelfClosing";
  sc.doc = "Node_SelfClosing(start_tag, used_variables, introduced_variables, comments, contains_fills)\n--\n\n";
  sc.basicsize = static_cast<int>(sizeof(HeldObject));
  sc.getset = self_closing_getset;
  sc.tp_new = &self_closing_new;
  holds<tp::Node>(sc);
  sc.base = base_type.get();
  Ref self_closing = Ref::steal(build_tree_class(std::move(sc)));
  if (!self_closing || !set_match_args(self_closing.get(), {"start_tag", "used_variables", "introduced_variables",
                                                            "comments", "contains_fills"})) {
    return nullptr;
  }
  // The base gets its attributes only after both variants exist. On an early return the Refs drop
  // whatever was created.
  if (!set_class_attr(base_type.get(), "WithBody", with_body.get()) ||
      !set_class_attr(base_type.get(), "SelfClosing", self_closing.get())) {
    return nullptr;
  }
  // Entry 0 and entry 1 must match the order of alternatives in tp::Node's variant, since
  // node_into_py indexes with n.v.index(). Releasing the Refs leaves these references with the
  // table.
  node_variant_types[0] = with_body.release();
  node_variant_types[1] = self_closing.release();
  return base_type.release();
}

}  // namespace

// The lambda builds the class for template_cell, and later calls share that one type. This spec
// sets a richcompare; the element and node specs leave theirs unset.
PyObject* template_type() {
  return template_cell.get([] {
    TreeClassSpec s;
    s.qualified_name = "builtins.Template";
    s.doc = "Template(elements, comments, used_variables, slots)\n--\n\nRepresents a complete parsed template";
    s.basicsize = static_cast<int>(sizeof(HeldObject));
    s.getset = template_getset;
    s.tp_new = &template_new;
    s.repr = &record_repr<tp::Template, write_template_repr>;
    s.richcompare = &record_richcompare<tp::Template>;
    holds<tp::Template>(s);
    return build_tree_class(std::move(s));
  });
}

PyObject* template_element_type() { return element_cell.get(&build_element_classes); }

PyObject* node_type() { return node_cell.get(&build_node_classes); }

// Wraps an element in the class of its kind. With `within` given, the result is a view and `e`
// must live inside that object; with null, the element is copied and the result stands alone.
Ref element_into_py(const tp::TemplateElement& e, PyObject* within) {
  // Called for its side effect as well as the null check: it makes sure element_variant_types is
  // filled before the next line reads it.
  if (!template_element_type()) return Ref();
  auto* type = reinterpret_cast<PyTypeObject*>(element_variant_types[static_cast<int>(e.kind())]);
  return within ? hold_view(type, e, within) : hold(type, tp::TemplateElement(e));
}

// Node counterpart of element_into_py, with the same meaning of `within`. The class comes from the
// active alternative: index 0 gives Node_WithBody, index 1 Node_SelfClosing.
Ref node_into_py(const tp::Node& n, PyObject* within) {
  if (!node_type()) return Ref();
  auto* type = reinterpret_cast<PyTypeObject*>(node_variant_types[n.v.index()]);
  return within ? hold_view(type, n, within) : hold(type, tp::Node(n));
}

// The type is fetched before the move, so `value` is still intact when building the class fails.
Ref template_into_py(tp::Template&& value) {
  PyObject* type = template_type();
  if (!type) return Ref();
  return hold(reinterpret_cast<PyTypeObject*>(type), std::move(value));
}

// The pointer leads into `obj` itself, so it is valid only while the caller keeps `obj` alive.
// Null can mean a wrong type or a failure to create the class.
const tp::Template* template_ref(PyObject* obj) {
  PyObject* type = template_type();
  if (!type) return nullptr;
  if (!is_instance(obj, type)) {
    cannot_convert(obj, "Template");
    return nullptr;
  }
  return &held<tp::Template>(obj);
}

// The entry carries the accessor rather than a type object, so a lookup through it reaches the
// same cached class that the C++ callers use.
VELTO_PY_REGISTER(register_class({"Template", &template_type}));
// The variant classes get no entry of their own here; Python reaches them as attributes of the
// base class.
VELTO_PY_REGISTER(register_class({"TemplateElement", &template_element_type}));
VELTO_PY_REGISTER(register_class({"Node", &node_type}));

}  // namespace velto::py::tree
