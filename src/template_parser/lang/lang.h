// Expression languages and the providers that parse a template's
// expressions and loop clauses in them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/lang/host_value.h"
#include "text/result.h"

namespace velto::template_parser::lang {

enum class Lang : std::uint8_t { Python = 0, Php = 1, JavaScript = 2, Go = 3, Rust = 4, NotGiven = 5 };

// Maps a language name ("python", "php", "js", "javascript", "go", "rust",
// compared exactly); absent means Python. Unknown names give nullopt.
std::optional<Lang> parse_lang(std::optional<std::string_view> name);
// "Unknown language: '{name}'. Supported: python, js, php, go, rust"
std::string unknown_language_message(std::string_view name);

// Positions are relative to the text given to the provider: byte offsets
// from 0, line 1 its first line, columns in characters, lines at "\n" only.
struct ParsedExpression {
  std::vector<Token> used_variables;
  std::vector<Token> assigned_variables;
  std::vector<Comment> comments;
};

struct LoopVariables {
  std::vector<Token> variables;
  std::vector<Token> used_variables;
};

// A byte range of the text given to the provider, half-open.
struct TextRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// A provider's refusal; `at` names the part of the text it is about, when
// that is narrower than the whole text (a loop target that may not be bound).
struct ProviderMessage {
  std::string text;
  std::optional<TextRange> at = std::nullopt;
};

template <class T>
using ProviderResult = velto::Result<T, ProviderMessage>;

class LanguageProvider {
 public:
  virtual ~LanguageProvider() = default;
  virtual ProviderResult<ParsedExpression> parse_expression(std::string_view text) const = 0;
  virtual ProviderResult<LoopVariables> extract_loop_variables(std::string_view each) const = 0;
  // The same reads of text a token holds: the tokens returned may share that
  // token's storage instead of copying their text.
  virtual ProviderResult<ParsedExpression> parse_expression_in(const TokenText& text) const {
    return parse_expression(text.view());
  }
  virtual ProviderResult<LoopVariables> extract_loop_variables_in(const TokenText& each) const {
    return extract_loop_variables(each.view());
  }
  virtual ProviderResult<std::string> generate_code(std::vector<HostValue> values) const = 0;
};

using ProviderHandle = std::shared_ptr<const LanguageProvider>;

// NotGiven selects Python. Never fails.
ProviderHandle language_provider_for(Lang lang);

// The Python provider's expression parse, used whatever the parse's language
// for the names of <c-fill> data bindings.
ProviderResult<ParsedExpression> python_parse_expression(std::string_view text);
ProviderResult<LoopVariables> python_extract_loop_variables(std::string_view each);
// As above; the tokens of the common forms share `text`'s storage.
ProviderResult<ParsedExpression> python_parse_expression_in(const TokenText& text);
ProviderResult<LoopVariables> python_extract_loop_variables_in(const TokenText& each);
// The answers of the two above for the common forms, read without the
// sandbox parser; nullopt for any other form.
std::optional<ParsedExpression> python_simple_expression_in(const TokenText& text);
std::optional<LoopVariables> python_simple_loop_clause_in(const TokenText& each);
// The answers of the sandbox parser alone: the same as the `_in` reads above
// for any text the two simple reads refuse.
ProviderResult<ParsedExpression> python_sandbox_expression_in(const TokenText& text);
ProviderResult<LoopVariables> python_sandbox_loop_clause_in(const TokenText& each);

// (line, column) of `offset` in `text`: lines at "\n" only, columns in
// characters; 1 when the offset or its line start is not a character boundary.
LineCol line_col_at(std::string_view text, std::size_t offset);

}  // namespace velto::template_parser::lang
