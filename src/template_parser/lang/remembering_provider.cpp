#include "template_parser/lang/remembering_provider.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::template_parser::lang {

namespace {

// The answers given, in the order they were first asked. A parse asks in
// document order, and the next parse of a slightly changed text asks mostly
// the same in the same order: the entry after the last one found is tried
// before the table.
template <class T>
class Answers {
 public:
  // A copy of the remembered answer to `text`, or else `ask(key)`'s,
  // remembered; `key` is the entry's own copy of the text, which the
  // answer's tokens may share.
  template <class Ask>
  ProviderResult<T> recall(const TokenText& text, Ask ask) {
    const std::string_view key = text.view();
    std::size_t at = next_ < entries_.size() && entries_[next_].key.view() == key ? next_ : find(key);
    if (at == kNone) {
      TokenText copy(key);
      ProviderResult<T> answer = ask(copy);
      at = add(std::move(copy), std::move(answer));
    }
    next_ = at + 1;
    return entries_[at].answer;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Entry {
    TokenText key;
    std::size_t hash;
    ProviderResult<T> answer;
  };

  static std::size_t hash_of(std::string_view key) { return std::hash<std::string_view>()(key); }

  std::size_t find(std::string_view key) const {
    if (slots_.empty()) return kNone;
    const std::size_t hash = hash_of(key);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) return kNone;
      const Entry& e = entries_[slot - 1];
      if (e.hash == hash && e.key.view() == key) return slot - 1;
    }
  }

  // The key is a copy, so that no parse's source outlives its parse here
  // (the answers hold copies of their texts, or share the key's).
  std::size_t add(TokenText key, ProviderResult<T> answer) {
    const std::size_t at = entries_.size();
    const std::size_t hash = hash_of(key.view());
    entries_.push_back(Entry{std::move(key), hash, std::move(answer)});
    if (entries_.size() * 2 > slots_.size()) {
      slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
      for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
    } else {
      place(at);
    }
    return at;
  }

  void place(std::size_t entry) {
    std::size_t i = entries_[entry].hash & (slots_.size() - 1);
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = static_cast<std::uint32_t>(entry + 1);
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry + 1; 0 is free
  std::size_t next_ = 0;
};

class RememberingProvider final : public LanguageProvider {
 public:
  static constexpr std::size_t kRememberedSimpleBytes = 48;

  RememberingProvider() : inner_(language_provider_for(Lang::Python)) {}

  ProviderResult<ParsedExpression> parse_expression(std::string_view text) const override {
    return inner_->parse_expression(text);
  }
  ProviderResult<LoopVariables> extract_loop_variables(std::string_view each) const override {
    return inner_->extract_loop_variables(each);
  }
  ProviderResult<ParsedExpression> parse_expression_in(const TokenText& text) const override {
    // A short common form is read again sooner than looked up; a long one
    // (the Python formatter's output spreads over lines) is remembered too.
    if (text.size() < kRememberedSimpleBytes) {
      if (auto simple = python_simple_expression_in(text)) return std::move(*simple);
    }
    return expressions_.recall(text, [](const TokenText& key) -> ProviderResult<ParsedExpression> {
      if (key.size() >= kRememberedSimpleBytes)
        if (auto simple = python_simple_expression_in(key)) return std::move(*simple);
      return python_sandbox_expression_in(key);
    });
  }
  ProviderResult<LoopVariables> extract_loop_variables_in(const TokenText& each) const override {
    if (auto simple = python_simple_loop_clause_in(each)) return std::move(*simple);
    return loops_.recall(each, [](const TokenText& key) { return python_sandbox_loop_clause_in(key); });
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
