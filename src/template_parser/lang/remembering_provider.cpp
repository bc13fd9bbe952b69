#include "template_parser/lang/remembering_provider.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "template_parser/checks/variable_scopes.h"

namespace velto::template_parser::lang {

namespace {

// The token's text taken from `text` when its bytes are there.
void place_in_text(Token& token, const TokenText& text) {
  const std::size_t size = token.content.size();
  if (token.start_index > text.size() || size > text.size() - token.start_index) return;
  const auto start = static_cast<std::size_t>(token.start_index);
  if (text.view().substr(start, size) != token.content.view()) return;
  token.content = text.sub(start, size);
}

void place_all(std::vector<Token>& tokens, const TokenText& text) {
  for (Token& t : tokens) place_in_text(t, text);
}

void place_answer(ParsedExpression& answer, const TokenText& text) {
  place_all(answer.used_variables, text);
  place_all(answer.assigned_variables, text);
  for (Comment& c : answer.comments) {
    place_in_text(c.token, text);
    place_in_text(c.value, text);
  }
}

void place_answer(LoopVariables& answer, const TokenText& text) {
  place_all(answer.variables, text);
  place_all(answer.used_variables, text);
}

template <class T>
using Answers = std::unordered_map<std::string, ProviderResult<T>, validation::NameHash, std::equal_to<>>;

// A copy of the remembered answer to `text`, or the inner provider's,
// remembered.
template <class T, class Ask>
ProviderResult<T> recall(Answers<T>& answers, const TokenText& text, Ask ask) {
  auto it = answers.find(text.view());
  if (it == answers.end()) it = answers.emplace(std::string(text.view()), ask()).first;
  ProviderResult<T> out = it->second;
  if (auto* answer = std::get_if<T>(&out)) place_answer(*answer, text);
  return out;
}

class RememberingProvider final : public LanguageProvider {
 public:
  RememberingProvider() : inner_(language_provider_for(Lang::Python)) {}

  ProviderResult<ParsedExpression> parse_expression(std::string_view text) const override {
    return inner_->parse_expression(text);
  }
  ProviderResult<LoopVariables> extract_loop_variables(std::string_view each) const override {
    return inner_->extract_loop_variables(each);
  }
  ProviderResult<ParsedExpression> parse_expression_in(const TokenText& text) const override {
    if (auto simple = python_simple_expression_in(text)) return std::move(*simple);
    return recall(expressions_, text, [&] { return inner_->parse_expression_in(text); });
  }
  ProviderResult<LoopVariables> extract_loop_variables_in(const TokenText& each) const override {
    if (auto simple = python_simple_loop_clause_in(each)) return std::move(*simple);
    return recall(loops_, each, [&] { return inner_->extract_loop_variables_in(each); });
  }
  ProviderResult<std::string> generate_code(std::vector<HostValue> values) const override {
    return inner_->generate_code(std::move(values));
  }

 private:
  ProviderHandle inner_;
  mutable Answers<ParsedExpression> expressions_;
  mutable Answers<LoopVariables> loops_;
};

}  // namespace

ProviderHandle remembering_python_provider() { return std::make_shared<RememberingProvider>(); }

}  // namespace velto::template_parser::lang
