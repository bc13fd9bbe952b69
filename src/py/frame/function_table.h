// The module's functions in registration order, with the signature and
// docstring each one has while its subsystem is not built.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>

namespace velto::py {

// One function the module offers. A row's position is its identity: the same index selects its
// placeholder pair and its PyMethodDef.
struct FunctionSlot {
  // Not consulted by `method_def_for`, which looks bindings up by `name` alone; two submodules
  // therefore cannot have different functions of the same name.
  const char* submodule;
  // Must equal the name in the FunctionBinding exactly, or the placeholder stays in use. It also
  // becomes `ml_name`, whose pointer CPython keeps, so it needs static storage such as a literal.
  const char* name;
  // CPython splits this at the "--" line into `__text_signature__` and `__doc__`, which works only
  // if the text starts with the function's name. A real binding brings its own doc instead.
  const char* placeholder_doc;
  // Selects the placeholder's calling convention only; a real binding is judged by its own
  // `noargs` pointer. When true, CPython itself rejects arguments with TypeError before the
  // placeholder runs.
  bool noargs;
};

// The placeholder and method arrays take their size from this table, so a new row needs only the
// count raised with it. Too small a count fails to compile; too large a one leaves trailing rows
// with a null `name`, which the registry lookup cannot take. Indexes start at 0: `safe_eval` is
// row 4, and `python_expression_provider`, row 6, is the one with `noargs` true.
inline constexpr std::array<FunctionSlot, 14> kFunctionTable = {{
    {"html_transform", "transform_html",
     "transform_html(html, root_attributes, all_attributes, *, check_end_names=False, "
     "track_added_attributes_for_tags_with_this_attribute=None)\n--\n\nTransform given HTML string.",
     false},
    {"html_transform", "mark_html",
     "mark_html(html, root_attributes, placeholder_attr)\n--\n\n"
     "Splice attributes onto root-level tags and split the HTML around child placeholders.",
     false},
    {"i18n", "canonicalize_locale",
     "canonicalize_locale(value)\n--\n\nParse a strict Unicode BCP 47 locale identifier and apply CLDR aliases.",
     false},
    {"i18n", "locale_direction",
     "locale_direction(value)\n--\n\nReturn the writing direction derived from a canonical locale's likely script.",
     false},
    {"safe_eval", "safe_eval",
     "safe_eval(source)\n--\n\nTransform a Python expression string to make it safe for evaluation.", false},
    {"template_formatter", "format_template",
     "format_template(source)\n--\n\nFormat authored Velto template text without app discovery or global state.",
     false},
    {"template_formatter", "python_expression_provider",
     "python_expression_provider()\n--\n\nReturn the pinned identity of the built-in Python expression formatter.",
     true},
    {"template_formatter", "prepare_embedded_format",
     "prepare_embedded_format(source)\n--\n\n"
     "Prepare structural Velto output and discover safe embedded provider regions.",
     false},
    {"template_formatter", "finish_embedded_format",
     "finish_embedded_format(plan, results)\n--\n\nValidate provider replies and atomically compose the prepared plan.",
     false},
    {"template_parser", "parse_template",
     "parse_template(input, lang=None, user_rules=None)\n--\n\nParse a Velto template string into a Template AST.",
     false},
    {"template_parser", "compile_template",
     "compile_template(template, lang=None)\n--\n\nCompile a parsed Template AST into host-language source code.",
     false},
    {"template_parser", "analyze_browser_source",
     "analyze_browser_source(input, mode)\n--\n\n"
     "Parse one Alpine expression/statement and return exact free identifier ranges.",
     false},
    {"template_parser", "analyze_component_scope_writes",
     "analyze_component_scope_writes(input)\n--\n\n"
     "Return direct synchronous `$component` scope writes and their source ranges.",
     false},
    {"template_parser", "analyze_component_source",
     "analyze_component_source(input)\n--\n\nReturn detached source facts for runtime `$component` initializers.",
     false},
}};

// The method definition of function `index`: the registered binding if there
// is one, else a placeholder that raises NotImplementedError naming itself.
PyMethodDef* method_def_for(std::size_t index);

}  // namespace velto::py
