// Language lookup and the four providers that refuse every operation.
#include "template_parser/lang/lang.h"

#include <algorithm>

#include "template_parser/lang/python_module.h"
#include "text/line_index.h"
#include "text/utf8.h"

namespace velto::template_parser::lang {

namespace {

// Answers each operation with its fixed message and ignores the input. The `_in` reads are not
// overridden, so the base class forwards them here and they refuse with the same texts.
class RefusingProvider final : public LanguageProvider {
 public:
  RefusingProvider(std::string_view expr, std::string_view loop, std::string_view code)
      : expr_(expr), loop_(loop), code_(code) {}
  ProviderResult<ParsedExpression> parse_expression(std::string_view) const override {
    // `at` stays empty, so the refusal is about the whole text rather than a range in it.
    return ProviderMessage{std::string(expr_)};
  }
  ProviderResult<LoopVariables> extract_loop_variables(std::string_view) const override {
    return ProviderMessage{std::string(loop_)};
  }
  ProviderResult<std::string> generate_code(std::vector<HostValue>) const override {
    return ProviderMessage{std::string(code_)};
  }

 private:
  // Views, not copies: the characters must outlive the provider, which string literals do.
  std::string_view expr_, loop_, code_;
};

// Holds no state and forwards to the python_* functions. The `_in` reads are overridden because
// the base versions pass on only a view, which would lose the storage that tokens can share.
class PythonProvider final : public LanguageProvider {
 public:
  ProviderResult<ParsedExpression> parse_expression(std::string_view text) const override {
    return python_parse_expression(text);
  }
  ProviderResult<LoopVariables> extract_loop_variables(std::string_view each) const override {
    return python_extract_loop_variables(each);
  }
  ProviderResult<ParsedExpression> parse_expression_in(const TokenText& text) const override {
    return python_parse_expression_in(text);
  }
  ProviderResult<LoopVariables> extract_loop_variables_in(const TokenText& each) const override {
    return python_extract_loop_variables_in(each);
  }
  ProviderResult<std::string> generate_code(std::vector<HostValue> values) const override {
    // The values arrive by value, so they can be moved on instead of copying the whole tree.
    return python_module(std::move(values));
  }
};

}  // namespace

std::optional<Lang> parse_lang(std::optional<std::string_view> name) {
  // Absent and empty differ: no name selects Python, while an empty name matches nothing below and
  // gives nullopt. NotGiven is never returned from here.
  if (!name) return Lang::Python;
  if (*name == "python") return Lang::Python;
  if (*name == "php") return Lang::Php;
  if (*name == "js" || *name == "javascript") return Lang::JavaScript;
  if (*name == "go") return Lang::Go;
  if (*name == "rust") return Lang::Rust;
  return std::nullopt;
}

std::string unknown_language_message(std::string_view name) {
  return "Unknown language: '" + std::string(name) + "'. Supported: python, js, php, go, rust";
}

// Each call builds a new provider, and the caller's handle owns it.
ProviderHandle language_provider_for(Lang lang) {
  switch (lang) {
    case Lang::Php:
      return std::make_shared<RefusingProvider>("PHP expression parsing is not yet implemented",
                                                "PHP foreach loop variable extraction is not yet implemented",
                                                "PHP code generation is not yet implemented");
    case Lang::JavaScript:
      return std::make_shared<RefusingProvider>("JavaScript/TypeScript expression parsing is not yet implemented",
                                                "JavaScript for-loop variable extraction is not yet implemented",
                                                "JavaScript code generation is not yet implemented");
    case Lang::Go:
      return std::make_shared<RefusingProvider>(
          "Go expression parsing is not yet implemented. Expressions use Expr or CEL-Go syntax, not raw Go code.",
          "Go for-loop variable extraction is not yet implemented. Expressions use Expr or CEL-Go syntax, not raw "
          "Go code.",
          "Go code generation is not yet implemented");
    case Lang::Rust:
      return std::make_shared<RefusingProvider>(
          "Rust expression parsing is not yet implemented. Expressions use CEL-Rust, fasteval, or evalexpr "
          "syntax, not raw Rust code.",
          "Rust for-loop variable extraction is not yet implemented. Expressions use CEL-Rust, fasteval, or "
          "evalexpr syntax, not raw Rust code.",
          "Rust code generation is not yet implemented");
    case Lang::Python:
    // Leaves the switch for the shared return below, which also catches a value outside the
    // enumerators, so the handle is never null.
    case Lang::NotGiven: break;
  }
  return std::make_shared<PythonProvider>();
}

LineCol line_col_at(std::string_view text, std::size_t offset) {
  // Clamped first, so both lookups below get an offset within the text or at its end; for a text
  // of 3 bytes, offset 9 becomes 3.
  offset = std::min(offset, text.size());
  LineCol at = line_col_of(text, offset);
  // An offset inside a character has no column of its own.
  if (!utf8::is_char_boundary(text, offset)) at.column = 1;
  return at;
}

}  // namespace velto::template_parser::lang
