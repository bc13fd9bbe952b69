// Python entry point `template_parser.compile_template`.
#include <Python.h>

#include <optional>
#include <string>
#include <string_view>

#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/panic.h"
#include "py/core/registry.h"
#include "py/tree/tree_classes.h"
#include "template_parser/compiler/compile.h"
#include "template_parser/lang/lang.h"

namespace velto::py {
namespace {

namespace tp = velto::template_parser;

// Just the template is required: the entry point passes 1 as the required count, which leaves lang
// optional by position or by keyword.
constexpr ParamList<2> kCompileTemplateParams{{"template", "lang"}};

constexpr const char* kCompileTemplateDoc =
    "compile_template(template, lang=None)\n--\n\n"
    "Compile a parsed Template AST into host-language source code.\n"
    "\n"
    "**Args:**\n"
    "\n"
    "- template (Template): The parsed template, as returned by parse_template.\n"
    "- lang (str, optional): Target language. One of \"python\" (default),\n"
    "  \"js\", \"php\", \"go\", \"rust\"; only Python generates code.\n"
    "\n"
    "**Returns:**\n"
    "\n"
    "- str: For Python, a module defining generate_template(), which returns\n"
    "  the template's static markup and runtime node calls as a list.\n"
    "\n"
    "**Raises:**\n"
    "\n"
    "- SyntaxError: If the template as written cannot be compiled.\n"
    "- ValueError: If the language is unknown or cannot generate code, or the\n"
    "  tree is inconsistent.";

// Arguments are bound and converted first, then the language is resolved, and the compiler runs
// last. A bad argument is therefore reported before an unknown language, and both before a compile
// error.
PyObject* compile_template_entry(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[2] = {nullptr, nullptr};
        if (!bind_fastcall(kCompileTemplateParams.params("compile_template()", 1), args, nargs, kwnames, a))
          return nullptr;
        // Read in place: nothing runs Python code while the call holds it,
        // and the compiler never changes the tree.
        const tp::Template* tmpl = nullptr;
        // The lambda stores the pointer and reports success in one expression; a null pointer
        // means the object was refused.
        if (!convert_arg("template", [&] { return (tmpl = tree::template_ref(a[0])) != nullptr; })) return nullptr;
        std::optional<std::string> lang_name;
        // A slot left null because lang was not passed and an explicit None both give an empty
        // optional.
        if (!convert_arg("lang", [&] { return to_opt_string(a[1], lang_name); })) return nullptr;
        std::optional<tp::lang::Lang> lang =
            tp::lang::parse_lang(lang_name ? std::optional<std::string_view>(*lang_name) : std::nullopt);
        // Reading *lang_name relies on parse_lang accepting nullopt as the default language, so
        // that getting here means a name was given.
        if (!lang) return raise_message(PyExc_ValueError, tp::lang::unknown_language_message(*lang_name));
        // The handle stays in a local because compile_template works on a reference to what it
        // points to.
        tp::lang::ProviderHandle provider = tp::lang::language_provider_for(*lang);
        auto result = tp::compiler::compile_template(*tmpl, *provider);
        if (!result.ok()) {
          const tp::compiler::CompileError* error = &result.error();
          // Just the Syntax kind becomes SyntaxError. Other kinds, including ones added later,
          // fall to ValueError.
          PyObject* type = error->kind == tp::compiler::CompileErrorKind::Syntax ? PyExc_SyntaxError : PyExc_ValueError;
          return raise_message(type, "Compile error: " + error->message);
        }
        return str_of(result.value()).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

VELTO_PY_REGISTER(register_function({"compile_template", kCompileTemplateDoc, &compile_template_entry}));

}  // namespace velto::py
