// ParseDiagnostic: read-only record of one parse failure, made only by the
// module's own code. Identity comparison.
#include "py/core/once_cell.h"
#include "py/core/registry.h"
#include "py/tree/conv.h"
#include "template_parser/debug_form.h"

namespace velto::py::tree {

namespace dbg = template_parser::debug;

namespace {

// An absent value gives "None" and 12 gives "Some(12)".
void write_opt_u64(std::string& out, const std::optional<std::uint64_t>& v) {
  if (!v) {
    out += "None";
    return;
  }
  out += "Some(";
  dbg::write_u64(out, *v);
  out += ')';
}

// The rendered message is left out of the text; it can be read through the `message` getter. Each
// position is optional on its own.
void write_diagnostic_repr(std::string& out, const tp::ParseDiagnostic& d) {
  out += "ParseDiagnostic(code=";
  dbg::write_str(out, d.code);
  out += ", start_index=";
  write_opt_u64(out, d.start_index);
  out += ", end_index=";
  write_opt_u64(out, d.end_index);
  out += ", start_line=";
  write_opt_u64(out, d.start_line);
  out += ", start_column=";
  write_opt_u64(out, d.start_column);
  out += ", end_line=";
  write_opt_u64(out, d.end_line);
  out += ", end_column=";
  write_opt_u64(out, d.end_column);
  out += ')';
}

// #field makes the Python name equal to the C++ member name, so renaming a member renames the
// attribute. The null third entry, the setter, makes the attribute read-only.
#define VELTO_DIAG_GETTER(field, doc) \
  { #field, &get_field < tp::ParseDiagnostic, &tp::ParseDiagnostic::field>, nullptr, const_cast < char*>(doc), nullptr }

// The class's descriptors point into this table, so it must live as long as the class; the row of
// nulls ends it.
PyGetSetDef diagnostic_getset[] = {
    VELTO_DIAG_GETTER(code, "Stable identifier for the broad failure category."),
    VELTO_DIAG_GETTER(message, "The same rendered text carried by the Python exception."),
    VELTO_DIAG_GETTER(start_index, "Inclusive UTF-8 byte offset, when the parser has a source position."),
    VELTO_DIAG_GETTER(end_index, "Exclusive UTF-8 byte offset, when the parser has a source position."),
    VELTO_DIAG_GETTER(start_line, "1-based start line, when the parser has a source position."),
    VELTO_DIAG_GETTER(start_column, "1-based start column, when the parser has a source position."),
    VELTO_DIAG_GETTER(end_line, "1-based end line, when the parser has a source position."),
    VELTO_DIAG_GETTER(end_column, "1-based end column, when the parser has a source position."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#undef VELTO_DIAG_GETTER

OnceObject diagnostic_cell;

}  // namespace

// Leaves tp_new and richcompare null: Python code cannot construct a diagnostic, and two with
// equal fields still compare unequal and stay hashable. holds() must name the same record type as
// the getters, since the object stores an untyped pointer that held_dealloc casts back.
PyObject* parse_diagnostic_type() {
  return diagnostic_cell.get([] {
    TreeClassSpec s;
    s.qualified_name = "builtins.ParseDiagnostic";
    s.doc =
        "Machine-readable details for one template parse failure.\n\n"
        "Indices are half-open UTF-8 byte offsets in the complete template source.\n"
        "When the grammar reports a single position rather than a span, the range is empty.\n"
        "Line and column values are 1-based, as in the parser's own rendered error text.";
    s.basicsize = static_cast<int>(sizeof(HeldObject));
    s.getset = diagnostic_getset;
    s.repr = &record_repr<tp::ParseDiagnostic, write_diagnostic_repr>;
    holds<tp::ParseDiagnostic>(s);
    return build_tree_class(std::move(s));
  });
}

// Moves the record into a new object that owns it. If the class cannot be built, the result is an
// empty Ref and `value` is left untouched.
Ref parse_diagnostic_into_py(tp::ParseDiagnostic&& value) {
  PyObject* type = parse_diagnostic_type();
  if (!type) return Ref();
  return hold(reinterpret_cast<PyTypeObject*>(type), std::move(value));
}

VELTO_PY_REGISTER(register_class({"ParseDiagnostic", &parse_diagnostic_type}));

}  // namespace velto::py::tree
