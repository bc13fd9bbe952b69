// Language lookup and the four providers that refuse every operation.
#include "template_parser/lang/lang.h"

namespace velto::template_parser::lang {

namespace {

class RefusingProvider final : public LanguageProvider {
 public:
  RefusingProvider(std::string_view expr, std::string_view loop, std::string_view code)
      : expr_(expr), loop_(loop), code_(code) {}
  ProviderResult<ParsedExpression> parse_expression(std::string_view) const override {
    return ProviderMessage{std::string(expr_)};
  }
  ProviderResult<LoopVariables> extract_loop_variables(std::string_view) const override {
    return ProviderMessage{std::string(loop_)};
  }
  ProviderResult<std::string> generate_code(std::vector<HostValue>) const override {
    return ProviderMessage{std::string(code_)};
  }

 private:
  std::string_view expr_, loop_, code_;
};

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
    return "def generate_template():\n    body = " + render_host_list(values) + "\n    return body\n";
  }
};

}  // namespace

std::optional<Lang> parse_lang(std::optional<std::string_view> name) {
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

ProviderHandle language_provider_for(Lang lang) {
  switch (lang) {
    case Lang::Php:
      return std::make_shared<RefusingProvider>("PHP expression parsing is not yet implemented",
                                                "PHP foreach loop variable extraction is not yet implemented",
                                                "PHP code generation is not yet implemented");
    case Lang::JavaScript:
      return std::make_shared<RefusingProvider>(
          "JavaScript/TypeScript expression parsing is not yet implemented",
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
    case Lang::NotGiven:
      break;
  }
  return std::make_shared<PythonProvider>();
}

LineCol line_col_at(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t lf = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  std::size_t line_start = lf == std::string_view::npos ? 0 : lf + 1;
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < line_start; ++i) line += text[i] == '\n';
  auto boundary = [&](std::size_t i) {
    return i == 0 || i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  };
  if (!boundary(offset) || !boundary(line_start)) return LineCol{line, 1};
  std::uint64_t column = 1;
  for (std::size_t i = line_start; i < offset; ++i)
    column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return LineCol{line, column};
}

}  // namespace velto::template_parser::lang
