// Python entry point `template_parser.parse_template`.
#include <Python.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/panic.h"
#include "py/core/ref.h"
#include "py/core/registry.h"
#include "py/tree/tree_classes.h"
#include "template_parser/grammar/run_grammar.h"
#include "template_parser/parser/build_template.h"

namespace velto::py {
namespace {

namespace tp = velto::template_parser;

constexpr ParamList<3> kParseTemplateParams{{"input", "lang", "user_rules"}};

constexpr const char* kParseTemplateDoc =
    "parse_template(input, lang=None, user_rules=None)\n--\n\n"
    "Parse a Velto template string into a Template AST.\n"
    "\n"
    "**Args:**\n"
    "\n"
    "- input (str): The template string to parse.\n"
    "- lang (str, optional): Expression language. One of \"python\" (default),\n"
    "  \"js\", \"php\", \"go\", \"rust\".\n"
    "- user_rules (dict[str, TagRules], optional): Custom validation rules\n"
    "  keyed by tag name.\n"
    "\n"
    "**Returns:**\n"
    "\n"
    "- Template: The parsed AST.\n"
    "\n"
    "**Raises:**\n"
    "\n"
    "- SyntaxError: If the template has invalid syntax.\n"
    "- ValueError: If an unknown language is specified or a semantic error occurs.";

// A dict (or subclass) of str keys to TagRules values; a later equal key
// replaces an earlier one.
bool to_user_rules(PyObject* o, tp::TagRulesMap& out) {
  if (!PyDict_Check(o)) return cannot_convert(o, "dict");
  out.reserve(static_cast<std::size_t>(PyDict_Size(o)));
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(o, &pos, &key, &value)) {
    if (!PyUnicode_Check(key)) return cannot_convert(key, "str");
    std::string name;
    if (!to_string(key, name)) return false;
    tp::TagRules rules;
    if (!tree::tag_rules_from_py(value, rules)) return false;
    out.insert_or_assign(std::move(name), std::move(rules));
  }
  return true;
}

// A str that is not ASCII and has no UTF-8 form cached is encoded into a
// transient bytes object and copied into the parse's own copy of the source:
// filling the str's cache instead would keep a second copy alive beside the
// tree for as long as the str lives. Empty when the usual path
// applies, including every str it would refuse, so its errors stay the same.
std::optional<tp::TokenText> utf8_source(PyObject* o) {
  if (!PyUnicode_Check(o) || !PyUnicode_IS_COMPACT(o) || PyUnicode_IS_ASCII(o)) return std::nullopt;
  if (reinterpret_cast<PyCompactUnicodeObject*>(o)->utf8 != nullptr) return std::nullopt;
  Ref bytes = Ref::steal(PyUnicode_AsUTF8String(o));
  if (!bytes) {
    PyErr_Clear();
    return std::nullopt;
  }
  std::string_view text(PyBytes_AS_STRING(bytes.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.get())));
  if (text.size() >= tp::grammar::kMaxGrammarInput) return std::nullopt;
  return tp::TokenText(text);
}

PyObject* raise_parse_error(const tp::TemplateParseError& error) {
  tp::ParseDiagnostic record = tp::to_parse_diagnostic(error);
  PyObject* type = error.is_value() ? PyExc_ValueError : PyExc_SyntaxError;
  std::string message = record.message;
  Ref diagnostic = tree::parse_diagnostic_into_py(std::move(record));
  if (!diagnostic) return nullptr;
  Ref exc = new_exception(type, message);
  if (!exc) return nullptr;
  if (!set_exception_diagnostic(exc.get(), std::move(diagnostic))) return nullptr;
  return raise(std::move(exc));
}

PyObject* parse_template_entry(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[3] = {nullptr, nullptr, nullptr};
        if (!bind_fastcall(kParseTemplateParams.params("parse_template()", 1), args, nargs, kwnames, a)) return nullptr;
        std::optional<tp::TokenText> source = utf8_source(a[0]);
        std::string_view input;
        if (!source && !convert_arg("input", [&] { return to_str_view(a[0], input); })) return nullptr;
        std::optional<std::string> lang_name;
        if (!convert_arg("lang", [&] { return to_opt_string(a[1], lang_name); })) return nullptr;
        std::shared_ptr<tp::TagRulesMap> rules;
        if (a[2] != nullptr && a[2] != Py_None) {
          auto map = std::make_shared<tp::TagRulesMap>();
          if (!convert_arg("user_rules", [&] { return to_user_rules(a[2], *map); })) return nullptr;
          rules = std::move(map);
        }
        std::optional<tp::lang::Lang> lang =
            tp::lang::parse_lang(lang_name ? std::optional<std::string_view>(*lang_name) : std::nullopt);
        if (!lang) return raise_message(PyExc_ValueError, tp::lang::unknown_language_message(*lang_name));
        auto result = source ? tp::parse_template_source(std::move(*source), *lang, std::move(rules))
                             : tp::parse_template(input, *lang, std::move(rules));
        if (!result.ok()) return raise_parse_error(result.error());
        return tree::template_into_py(std::move(result.value())).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

VELTO_PY_REGISTER(register_function({"parse_template", kParseTemplateDoc, &parse_template_entry}));

}  // namespace velto::py
