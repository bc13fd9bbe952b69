// Token, Comment, Text, Expr, FillDataField, FillDataPattern, HtmlAttr,
// HtmlStartTag, HtmlEndTag and StaticNamedSlot: record classes with a
// constructor, getters, a repr and equality by value.
#include "py/core/args.h"
#include "py/core/once_cell.h"
#include "py/core/registry.h"
#include "py/tree/conv.h"
#include "template_parser/debug_form.h"

namespace velto::py::tree {

namespace dbg = template_parser::debug;

namespace {

// The class whose member `Member` points to.
template <auto Member>
struct MemberOf;
// Matches a pointer to member and picks out its class: &tp::Text::token gives tp::Text, and
// &TokenFields::content gives TokenFields. record_new uses this to decide which struct to fill.
template <class C, class T, T C::*Member>
struct MemberOf<Member> {
  using type = C;
};

// What a constructor's fields make: the record itself, unless its fields
// are taken into a record of their own first (see TokenFields).
template <class R>
R made(R&& fields) {
  return std::move(fields);
}

// Constructor of record R from the fields Members, in signature order.
template <class R, std::size_t N, auto First, auto... Members>
PyObject* record_new(PyTypeObject* type, PyObject* args, PyObject* kwargs, const char* display,
                     const std::array<const char*, N>& names, std::size_t required) {
  // Runs in three steps: bind_tuple sorts positional and keyword arguments into `a`, take_fields
  // converts them into `fields`, and hold moves the finished record to the heap. The new Python
  // object is not allocated until the conversions have succeeded, so a failure leaves nothing half
  // built. N must equal the number of members listed, because take_fields indexes `a` and `names`
  // by the member count.
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[N];
        Params p{display, names.data(), N, required, N};
        if (!bind_tuple(p, args, kwargs, a)) return nullptr;
        // Value-initialized, so a parameter that was not passed keeps a defined default.
        typename MemberOf<First>::type fields{};
        // Converts in signature order and stops at the first failure, so the error is about the
        // leftmost bad argument.
        if (!take_fields<First, Members...>(a, names.data(), fields)) return nullptr;
        return hold(type, R(made(std::move(fields)))).release();
      },
      static_cast<PyObject*>(nullptr));
}

#define VELTO_GETTER(R, field, doc) \
  { #field, &get_field < tp::R, &tp::R::field>, nullptr, const_cast < char*>(doc), nullptr }

// ---- Token ----

constexpr std::array<const char*, 4> kTokenParams = {"content", "start_index", "end_index", "line_col"};

// A token's fields as given: positions of any 64-bit size.
struct TokenFields {
  // The fields are collected here first because a Token's positions are set through with_positions
  // and read through positions(), whereas take_fields writes through pointers to members.
  tp::TokenText content;
  std::uint64_t start_index = 0;
  std::uint64_t end_index = 0;
  tp::LineCol line_col;
};

// Chosen over the generic made() because a non-template match wins. It is declared after
// record_new, yet found through argument-dependent lookup when token_new instantiates that
// template, so it must stay in the same namespace as TokenFields.
tp::Token made(TokenFields&& f) {
  return tp::Token::with_positions(std::move(f.content), {f.start_index, f.end_index, f.line_col});
}

// The member pointers must follow the order of kTokenParams, as the argument at index i goes to
// the member at index i. All four parameters are required.
PyObject* token_new(PyTypeObject* t, PyObject* args, PyObject* kw) {
  return record_new<tp::Token, 4, &TokenFields::content, &TokenFields::start_index, &TokenFields::end_index,
                    &TokenFields::line_col>(t, args, kw, "Token.__new__()", kTokenParams, 4);
}

// A getter of one of a token's positions, as made.
template <auto M>
PyObject* get_position(PyObject* self, void*) {
  // Works out the field type from M and picks the converter: start_index gives an int, line_col a
  // tuple of two ints. positions() may return a temporary, so the conversion is finished within
  // the same expression.
  return guarded(
      [&] {
        return Conv<std::remove_cvref_t<decltype(tp::TokenPositions{}.*M)>>::to(held<tp::Token>(self).positions().*M)
            .release();
      },
      static_cast<PyObject*>(nullptr));
}

void write_token_repr(std::string& out, const tp::Token& t) {
  const tp::TokenPositions at = t.positions();
  out += "Token(content='";
  out += t.content;  // written as is: no quoting beyond the single quotes
  out += "', start_index=";
  dbg::write_u64(out, at.start_index);
  out += ", end_index=";
  dbg::write_u64(out, at.end_index);
  out += ", line_col=(";
  dbg::write_u64(out, at.line_col.line);
  out += ", ";
  dbg::write_u64(out, at.line_col.column);
  out += "))";
}

// The content getter reads a member through get_field; the positions go through get_position. Null
// setters keep the attributes read-only, which sharing records between objects relies on.
PyGetSetDef token_getset[] = {
    VELTO_GETTER(Token, content, "String content of the token"),
    {"start_index", &get_position<&tp::TokenPositions::start_index>, nullptr,
     const_cast<char*>("Start index in the original input string"), nullptr},
    {"end_index", &get_position<&tp::TokenPositions::end_index>, nullptr,
     const_cast<char*>("End index in the original input string"), nullptr},
    {"line_col", &get_position<&tp::TokenPositions::line_col>, nullptr, const_cast<char*>("Line and column number"),
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- Comment ----

constexpr std::array<const char*, 2> kCommentParams = {"token", "value"};

// The tokens passed in are copied into the new record, so the Comment does not hold on to the
// Token objects it was given.
PyObject* comment_new(PyTypeObject* t, PyObject* args, PyObject* kw) {
  return record_new<tp::Comment, 2, &tp::Comment::token, &tp::Comment::value>(t, args, kw, "Comment.__new__()",
                                                                              kCommentParams, 2);
}

// Nested tokens are written by dbg::write_token, while repr() of a Token object uses
// write_token_repr. A change to one format does not reach the other.
void write_comment_repr(std::string& out, const tp::Comment& c) {
  out += "Comment(token=";
  dbg::write_token(out, c.token);
  out += ", value=";
  dbg::write_token(out, c.value);
  out += ')';
}

// Each read of `token` or `value` makes a new Token object with a copy of the record, so two reads
// are equal but not identical.
PyGetSetDef comment_getset[] = {
    VELTO_GETTER(Comment, token,
                 "Token containing the entire comment span including `{# #}` or `<!-- ... -->` delimiters"),
    VELTO_GETTER(Comment, value, "Token for the comment text (without the delimiters)"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- Text ----

constexpr std::array<const char*, 1> kTextParams = {"token"};

PyObject* text_new(PyTypeObject* t, PyObject* args, PyObject* kw) {
  return record_new<tp::Text, 1, &tp::Text::token>(t, args, kw, "Text.__new__()", kTextParams, 1);
}

void write_text_repr(std::string& out, const tp::Text& t) {
  out += "Text(token=";
  dbg::write_token(out, t.token);
  out += ')';
}

PyGetSetDef text_getset[] = {
    VELTO_GETTER(Text, token, "Token containing the text content and position information"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- Expr ----

constexpr std::array<const char*, 4> kExprParams = {"token", "value", "used_variables", "comments"};

// Nothing has a default: an expression without variables or comments is built with empty lists.
// Items are checked one by one, and one of the wrong class fails the whole call.
PyObject* expr_new(PyTypeObject* t, PyObject* args, PyObject* kw) {
  return record_new<tp::Expr, 4, &tp::Expr::token, &tp::Expr::value, &tp::Expr::used_variables, &tp::Expr::comments>(
      t, args, kw, "Expr.__new__()", kExprParams, 4);
}

void write_expr_repr(std::string& out, const tp::Expr& e) {
  out += "Expr(token=";
  dbg::write_token(out, e.token);
  out += ", value=";
  dbg::write_token(out, e.value);
  out += ", used_variables=";
  dbg::write_tokens(out, e.used_variables);
  out += ", comments=";
  dbg::write_comments(out, e.comments);
  out += ')';
}

// Reading used_variables or comments builds a new Python list each time, so changing that list
// does not change the record.
PyGetSetDef expr_getset[] = {
    VELTO_GETTER(Expr, token, "Token containing the entire expression span including `{{ }}` delimiters"),
    VELTO_GETTER(Expr, value, "A single value inside the expression with optional filters"),
    VELTO_GETTER(Expr, used_variables, "Variables that are used from the outside context"),
    VELTO_GETTER(Expr, comments, "Comments found in the original source"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- FillDataField ----

constexpr std::array<const char*, 2> kFieldParams = {"source", "target"};

PyObject* fill_data_field_new(PyTypeObject* t, PyObject* args, PyObject* kw) {
  return record_new<tp::FillDataField, 2, &tp::FillDataField::source, &tp::FillDataField::target>(
      t, args, kw, "FillDataField.__new__()", kFieldParams, 2);
}

void write_fill_data_field_repr(std::string& out, const tp::FillDataField& f) {
  out += "FillDataField(source=";
  dbg::write_token(out, f.source);
  out += ", target=";
  dbg::write_token(out, f.target);
  out += ')';
}

PyGetSetDef fill_data_field_getset[] = {
    VELTO_GETTER(FillDataField, source, "Slot-data key read by this field."),
    VELTO_GETTER(FillDataField, target, "Template variable introduced for the field value."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- FillDataPattern ----

constexpr std::array<const char*, 4> kPatternParams = {"token", "whole", "fields", "rest"};

// `whole` and `rest` may be absent, yet all four arguments must be passed; absence is given as
// None, as in FillDataPattern(token, None, [field], None).
PyObject* fill_data_pattern_new(PyTypeObject* t, PyObject* args, PyObject* kw) {
  return record_new<tp::FillDataPattern, 4, &tp::FillDataPattern::token, &tp::FillDataPattern::whole,
                    &tp::FillDataPattern::fields, &tp::FillDataPattern::rest>(t, args, kw, "FillDataPattern.__new__()",
                                                                              kPatternParams, 4);
}

void write_fill_data_pattern_repr(std::string& out, const tp::FillDataPattern& p) {
  out += "FillDataPattern(token=";
  dbg::write_token(out, p.token);
  out += ", whole=";
  dbg::write_opt_token(out, p.whole);
  out += ", fields=";
  dbg::write_list(out, p.fields, dbg::write_fill_data_field);
  out += ", rest=";
  dbg::write_opt_token(out, p.rest);
  out += ')';
}

// Items of `fields` are views: each reads its field in place and holds a reference to the object
// owning the tree, so that tree stays alive while an item does. Tokens are copies and hold no such
// reference.
PyGetSetDef fill_data_pattern_getset[] = {
    VELTO_GETTER(FillDataPattern, token, "Token containing the complete binding expression."),
    VELTO_GETTER(FillDataPattern, whole, "Variable receiving the whole slot-data record, for `data=\"data\"`."),
    VELTO_GETTER(FillDataPattern, fields, "Selected fields, empty for a whole-record binding."),
    VELTO_GETTER(FillDataPattern, rest, "Variable receiving unselected fields after `**`, when present."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- HtmlAttr ----

constexpr std::array<const char*, 9> kAttrParams = {
    "token", "key", "value", "inner_value", "quote_char", "kind", "comments", "used_variables", "fill_data_pattern"};

// quote_char: None or a str of exactly one code point.
bool quote_char_from(PyObject* o, tp::OptionalChar& out) {
  // Compares with None and not with null: quote_char is among the eight required parameters, so
  // bind_tuple has already supplied it.
  if (o == Py_None) {
    out.reset();
    return true;
  }
  if (!PyUnicode_Check(o)) return cannot_convert(o, "char");
  std::string_view utf8;
  if (!to_str_view(o, utf8)) return false;
  // Counts code points, not bytes: `é` has length 1 and passes although it takes two bytes in
  // UTF-8, while an empty string and `ab` raise ValueError.
  if (PyUnicode_GetLength(o) != 1) {
    PyErr_SetString(PyExc_ValueError, "expected a string of exactly one character");
    return false;
  }
  out = static_cast<char32_t>(PyUnicode_ReadChar(o, 0));
  return true;
}

// Written out instead of using record_new because quote_char needs quote_char_from rather than a
// Conv. The fields are converted in three stages, before, at and after quote_char, so the first
// bad argument in signature order is still the one reported.
PyObject* html_attr_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[9];
        // Nine parameters, eight of them required. If fill_data_pattern is omitted, its slot is
        // null and take_arg leaves the default in place.
        Params p{"HtmlAttr.__new__()", kAttrParams.data(), 9, 8, 9};
        if (!bind_tuple(p, args, kwargs, a)) return nullptr;
        tp::HtmlAttr v;
        if (!take_fields<&tp::HtmlAttr::token, &tp::HtmlAttr::key, &tp::HtmlAttr::value, &tp::HtmlAttr::inner_value>(
                a, kAttrParams.data(), v)) {
          return nullptr;
        }
        // Index 4 is quote_char. convert_arg adds the `argument 'quote_char': ` prefix to a
        // TypeError, as take_arg has it do for the other fields.
        if (!convert_arg("quote_char", [&] { return quote_char_from(a[4], v.quote_char); })) return nullptr;
        // Both arrays are shifted by 5 so values and names stay paired: index 0 is a[5] with
        // "kind", index 3 is a[8] with "fill_data_pattern".
        if (!take_fields<&tp::HtmlAttr::kind, &tp::HtmlAttr::comments, &tp::HtmlAttr::used_variables,
                         &tp::HtmlAttr::fill_data_pattern>(a + 5, kAttrParams.data() + 5, v)) {
          return nullptr;
        }
        return hold(type, std::move(v)).release();
      },
      static_cast<PyObject*>(nullptr));
}

// An unset quote_char reads as None; a set one becomes a str of one code point, the form
// quote_char_from accepts.
PyObject* get_quote_char(PyObject* self, void*) {
  return guarded(
      [&]() -> PyObject* {
        const auto& q = held<tp::HtmlAttr>(self).quote_char;
        if (!q) Py_RETURN_NONE;
        return PyUnicode_FromOrdinal(static_cast<int>(*q));
      },
      static_cast<PyObject*>(nullptr));
}

void write_html_attr_repr(std::string& out, const tp::HtmlAttr& a) {
  out += "HtmlAttr(token=";
  dbg::write_token(out, a.token);
  out += ", key=";
  dbg::write_token(out, a.key);
  out += ", value=";
  dbg::write_opt_token(out, a.value);
  out += ", inner_value=";
  dbg::write_opt_token(out, a.inner_value);
  out += ", quote_char=";
  if (a.quote_char) {
    out += "Some(";
    dbg::write_quote_char(out, *a.quote_char);
    out += ')';
  } else {
    out += "None";
  }
  out += ", kind=";
  // Written as the bare name; str() and repr() of the kind object itself add the `HtmlAttrKind::`
  // prefix.
  out += tp::html_attr_kind_name(a.kind);
  out += ", comments=";
  dbg::write_comments(out, a.comments);
  out += ", used_variables=";
  dbg::write_tokens(out, a.used_variables);
  out += ", fill_data_pattern=";
  if (a.fill_data_pattern) {
    out += "Some(";
    dbg::write_fill_data_pattern(out, *a.fill_data_pattern);
    out += ')';
  } else {
    out += "None";
  }
  out += ')';
}

// quote_char has its own getter because Conv does not cover its type; the others go through
// get_field. A present fill_data_pattern is returned as a view into the tree this attribute
// belongs to.
PyGetSetDef html_attr_getset[] = {
    VELTO_GETTER(HtmlAttr, token, "Token containing the entire attribute span"),
    VELTO_GETTER(HtmlAttr, key, "The attribute key/name"),
    VELTO_GETTER(HtmlAttr, value, "The attribute value with quotes (None for boolean attributes)"),
    VELTO_GETTER(HtmlAttr, inner_value, "The attribute value without quotes (None for boolean attributes)"),
    {"quote_char", &get_quote_char, nullptr,
     const_cast<char*>("Whether the value is quoted, e.g. `key=\"value\"` or `key='value'`"), nullptr},
    VELTO_GETTER(HtmlAttr, kind, "The kind of attribute, determining how it should be processed"),
    VELTO_GETTER(HtmlAttr, comments, "All comments found in the attribute"),
    VELTO_GETTER(HtmlAttr, used_variables, "All variables used in the attribute"),
    VELTO_GETTER(HtmlAttr, fill_data_pattern, "Parsed binding for a direct `<c-fill data=\"...\">` attribute."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- HtmlStartTag / HtmlEndTag ----

constexpr std::array<const char*, 5> kStartTagParams = {"token", "name", "attrs", "is_self_closing", "comments"};
// Has no attrs or is_self_closing, so `comments` is at index 2 here and at index 4 for a start
// tag.
constexpr std::array<const char*, 3> kEndTagParams = {"token", "name", "comments"};

// Every item in `attrs` must be an HtmlAttr; its record is copied, so the tag owns its attributes
// and does not depend on the objects passed in.
PyObject* start_tag_new(PyTypeObject* t, PyObject* args, PyObject* kw) {
  return record_new<tp::HtmlStartTag, 5, &tp::HtmlStartTag::token, &tp::HtmlStartTag::name, &tp::HtmlStartTag::attrs,
                    &tp::HtmlStartTag::is_self_closing, &tp::HtmlStartTag::comments>(
      t, args, kw, "HtmlStartTag.__new__()", kStartTagParams, 5);
}

PyObject* end_tag_new(PyTypeObject* t, PyObject* args, PyObject* kw) {
  return record_new<tp::HtmlEndTag, 3, &tp::HtmlEndTag::token, &tp::HtmlEndTag::name, &tp::HtmlEndTag::comments>(
      t, args, kw, "HtmlEndTag.__new__()", kEndTagParams, 3);
}

// Attributes are written by dbg::write_html_attr, so an edit to write_html_attr_repr above changes
// repr() of a lone attribute but not of one inside a tag.
void write_start_tag_repr(std::string& out, const tp::HtmlStartTag& t) {
  out += "HtmlStartTag(token=";
  dbg::write_token(out, t.token);
  out += ", name=";
  dbg::write_token(out, t.name);
  out += ", attrs=";
  dbg::write_list(out, t.attrs, dbg::write_html_attr);
  out += ", is_self_closing=";
  dbg::write_bool(out, t.is_self_closing);
  out += ", comments=";
  dbg::write_comments(out, t.comments);
  out += ')';
}

void write_end_tag_repr(std::string& out, const tp::HtmlEndTag& t) {
  out += "HtmlEndTag(token=";
  dbg::write_token(out, t.token);
  out += ", name=";
  dbg::write_token(out, t.name);
  out += ", comments=";
  dbg::write_comments(out, t.comments);
  out += ')';
}

// A named array at namespace scope lets both tables store the same pointer, and it lives as long
// as they do.
constexpr const char kTagTokenDoc[] = "Token containing the entire tag span including `<`, `>`, and `/` delimiters";

PyGetSetDef start_tag_getset[] = {
    VELTO_GETTER(HtmlStartTag, token, kTagTokenDoc),
    VELTO_GETTER(HtmlStartTag, name, "The name of the tag"),
    VELTO_GETTER(HtmlStartTag, attrs, "The attributes of the tag"),
    VELTO_GETTER(HtmlStartTag, is_self_closing, "Whether the tag is self-closing"),
    VELTO_GETTER(HtmlStartTag, comments, "All comments found in the tag"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyGetSetDef end_tag_getset[] = {
    VELTO_GETTER(HtmlEndTag, token, kTagTokenDoc),
    VELTO_GETTER(HtmlEndTag, name, "The name of the tag"),
    VELTO_GETTER(HtmlEndTag, comments, "All comments found in the tag"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- StaticNamedSlot ----

constexpr std::array<const char*, 2> kSlotParams = {"token", "required"};

// Not built on record_new because `required` is converted by to_opt_flag. Both parameters must be
// passed, so an undetermined `required` has to be stated by the caller.
PyObject* slot_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[2];
        Params p{"StaticNamedSlot.__new__()", kSlotParams.data(), 2, 2, 2};
        if (!bind_tuple(p, args, kwargs, a)) return nullptr;
        tp::StaticNamedSlot v;
        if (!take_arg("token", a[0], v.token)) return nullptr;
        if (!convert_arg("required", [&] { return to_opt_flag(a[1], v.required); })) return nullptr;
        return hold(type, std::move(v)).release();
      },
      static_cast<PyObject*>(nullptr));
}

void write_slot_repr(std::string& out, const tp::StaticNamedSlot& s) {
  out += "StaticNamedSlot(token=";
  dbg::write_token(out, s.token);
  out += ", required=";
  dbg::write_opt_bool(out, s.required);
  out += ')';
}

// Has three results: None, True and False. None and False are both falsy in Python, so callers
// must test `is None` to tell unknown from not required.
PyObject* get_required(PyObject* self, void*) {
  const auto& r = held<tp::StaticNamedSlot>(self).required;
  if (!r) Py_RETURN_NONE;
  return bool_of(*r).release();
}

PyGetSetDef slot_getset[] = {
    VELTO_GETTER(StaticNamedSlot, token, "Token containing the slot name (from the `name` attribute's inner value)"),
    {"required", &get_required, nullptr,
     const_cast<char*>("Whether this slot is required\n"
                       "- `None`: unknown (no explicit `required` attribute, but has `c-bind` or `c-required`)\n"
                       "- `Some(true)`: required (has `required` attribute)\n"
                       "- `Some(false)`: not required (no `required` attribute, nor `c-bind`, nor `c-required`)"),
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#undef VELTO_GETTER

// Joins what the record classes have in common. R must be the record type that `ctor`, `repr` and
// `getset` use, because the object stores an untyped pointer, and comparison, copying and deletion
// cast it back to R. Subclassing stays off, as the default in TreeClassSpec.
template <class R>
TreeClassSpec record_spec(const char* qualified, const char* doc, PyGetSetDef* getset, newfunc ctor, reprfunc repr) {
  TreeClassSpec s;
  s.qualified_name = qualified;
  s.doc = doc;
  // The same size whatever R is: the record sits behind a pointer, either on the heap or inside
  // another object's tree.
  s.basicsize = static_cast<int>(sizeof(HeldObject));
  s.getset = getset;
  s.tp_new = ctor;
  s.repr = repr;
  // Makes equality go by value, for which build_tree_class also turns hashing off; these objects
  // cannot be set items or dict keys.
  s.richcompare = &record_richcompare<R>;
  holds<R>(s);
  return s;
}

OnceObject token_cell, comment_cell, text_cell, expr_cell, field_cell, pattern_cell, attr_cell, start_cell, end_cell,
    slot_cell;

}  // namespace

// Called through RecordClass<tp::Token> for conversions and comparisons as well as through the
// registry, so the class may be built by whichever comes first. Callers test for null, which means
// the build failed.
PyObject* token_type() {
  return token_cell.get([] {
    return build_tree_class(
        record_spec<tp::Token>("builtins.Token",
                               "Token(content, start_index, end_index, line_col)\n--\n\n"
                               "Represents a section in the template string.\n\n"
                               "The section may represent anything from variable references, Python expressions,\n"
                               "entire components or tags, plain text, or even comments.",
                               token_getset, &token_new, &record_repr<tp::Token, write_token_repr>));
  });
}

// The part of the docstring before `--` is the signature that Python shows through inspection, so
// it must be kept in step with kCommentParams.
PyObject* comment_type() {
  return comment_cell.get([] {
    return build_tree_class(
        record_spec<tp::Comment>("builtins.Comment",
                                 "Comment(token, value)\n--\n\n"
                                 "Represents a template comment like `{# ... #}` or `<!-- ... -->`\n\n"
                                 "- `{# ... #}` comments are NOT included in the output.\n"
                                 "- `<!-- ... -->` comments ARE included in the output, and treated as text.",
                                 comment_getset, &comment_new, &record_repr<tp::Comment, write_comment_repr>));
  });
}

PyObject* text_type() {
  return text_cell.get([] {
    return build_tree_class(record_spec<tp::Text>("builtins.Text",
                                                  "Text(token)\n--\n\nRepresents plain text in a template", text_getset,
                                                  &text_new, &record_repr<tp::Text, write_text_repr>));
  });
}

PyObject* expr_type() {
  return expr_cell.get([] {
    return build_tree_class(record_spec<tp::Expr>(
        "builtins.Expr",
        "Expr(token, value, used_variables, comments)\n--\n\nRepresents a template expression `{{ ... }}`", expr_getset,
        &expr_new, &record_repr<tp::Expr, write_expr_repr>));
  });
}

PyObject* fill_data_field_type() {
  return field_cell.get([] {
    return build_tree_class(record_spec<tp::FillDataField>(
        "builtins.FillDataField",
        "FillDataField(source, target)\n--\n\nOne source-to-target field in a `<c-fill data=\"{ ... }\">` binding.",
        fill_data_field_getset, &fill_data_field_new, &record_repr<tp::FillDataField, write_fill_data_field_repr>));
  });
}

PyObject* fill_data_pattern_type() {
  return pattern_cell.get([] {
    return build_tree_class(record_spec<tp::FillDataPattern>(
        "builtins.FillDataPattern",
        "FillDataPattern(token, whole, fields, rest)\n--\n\nParsed binding form for a `<c-fill>` `data` attribute.",
        fill_data_pattern_getset, &fill_data_pattern_new,
        &record_repr<tp::FillDataPattern, write_fill_data_pattern_repr>));
  });
}

// `fill_data_pattern=None` in the signature mirrors the eight required parameters out of nine in
// html_attr_new.
PyObject* html_attr_type() {
  return attr_cell.get([] {
    return build_tree_class(record_spec<tp::HtmlAttr>(
        "builtins.HtmlAttr",
        "HtmlAttr(token, key, value, inner_value, quote_char, kind, comments, used_variables, "
        "fill_data_pattern=None)\n--\n\n"
        "Represents an HTML attribute\n\n"
        "Attributes can be:\n"
        "- Key-value pairs: `key=\"value\"`, `key='value'`, `key=value`\n"
        "- Boolean attributes: `disabled` (no value)",
        html_attr_getset, &html_attr_new, &record_repr<tp::HtmlAttr, write_html_attr_repr>));
  });
}

PyObject* html_start_tag_type() {
  return start_cell.get([] {
    return build_tree_class(record_spec<tp::HtmlStartTag>(
        "builtins.HtmlStartTag",
        "HtmlStartTag(token, name, attrs, is_self_closing, comments)\n--\n\n"
        "Represents an HTML tag (start tag, or self-closing tag)",
        start_tag_getset, &start_tag_new, &record_repr<tp::HtmlStartTag, write_start_tag_repr>));
  });
}

PyObject* html_end_tag_type() {
  return end_cell.get([] {
    return build_tree_class(record_spec<tp::HtmlEndTag>(
        "builtins.HtmlEndTag", "HtmlEndTag(token, name, comments)\n--\n\nRepresents an HTML end tag", end_tag_getset,
        &end_tag_new, &record_repr<tp::HtmlEndTag, write_end_tag_repr>));
  });
}

PyObject* static_named_slot_type() {
  return slot_cell.get([] {
    return build_tree_class(record_spec<tp::StaticNamedSlot>(
        "builtins.StaticNamedSlot",
        "StaticNamedSlot(token, required)\n--\n\n"
        "Represents a slot WITH KNOWN NAME, defined by a `<c-slot>` tag\n\n"
        "At runtime, this will be used to validate whether the slots defined in the template\n"
        "match the slots defined on the component.\n\n"
        "E.g. if we had Python component:\n"
        "```py\n"
        "class Table(Component):\n"
        "    class Slots:\n"
        "        foo: str\n"
        "        bar: str\n"
        "```\n\n"
        "And the template contained:\n\n"
        "```html\n"
        "<c-table>\n"
        "    <c-slot name=\"foo\">\n"
        "        ...\n"
        "    </c-slot>\n"
        "    <c-slot name=\"fee\">\n"
        "        ...\n"
        "    </c-slot>\n"
        "</c-table>\n"
        "```\n\n"
        "Then we can infer and raise as error that the component declared \"bar\",\n"
        "but \"bar\" is missing, and instead there's \"fee\".",
        slot_getset, &slot_new, &record_repr<tp::StaticNamedSlot, write_slot_repr>));
  });
}

// Registers the classes under the names that kParserClasses in module.cpp looks up; a mismatch
// fails the import with SystemError. That list, not the order here, sets the order in which the
// classes are added to the submodule.
VELTO_PY_REGISTER(register_class({"Token", &token_type}));
VELTO_PY_REGISTER(register_class({"Comment", &comment_type}));
VELTO_PY_REGISTER(register_class({"Text", &text_type}));
VELTO_PY_REGISTER(register_class({"Expr", &expr_type}));
VELTO_PY_REGISTER(register_class({"FillDataField", &fill_data_field_type}));
VELTO_PY_REGISTER(register_class({"FillDataPattern", &fill_data_pattern_type}));
VELTO_PY_REGISTER(register_class({"HtmlAttr", &html_attr_type}));
VELTO_PY_REGISTER(register_class({"HtmlStartTag", &html_start_tag_type}));
VELTO_PY_REGISTER(register_class({"HtmlEndTag", &html_end_tag_type}));
VELTO_PY_REGISTER(register_class({"StaticNamedSlot", &static_named_slot_type}));

}  // namespace velto::py::tree
