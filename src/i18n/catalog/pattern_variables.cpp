/*
 * Gathers the variable names a pattern uses by running a visitor over the shared inline-expression
 * walk, which also reaches selectors, variants and call arguments. The sorted form is built from
 * the raw list, while the yes/no test runs its own walk so it can stop early.
 */
#include "i18n/catalog/pattern_variables.h"

#include <algorithm>

#include "i18n/catalog/pattern_walk.h"

namespace velto::i18n {

std::vector<std::string> collect_pattern_variables(const fluent::Pattern& pattern) {
  std::vector<std::string> out;
  walk_inline_expressions(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* variable = std::get_if<fluent::VariableReference>(&expression.value)) {
      out.emplace_back(variable->id.name.text());
    }
    return true;
  });
  return out;
}

std::vector<std::string> pattern_variables(const fluent::Pattern& pattern) {
  std::vector<std::string> out = collect_pattern_variables(pattern);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The visitor returns false at the first variable, which ends the walk with false; the negation
// turns that into true. An empty pattern completes the walk and gives false.
bool has_pattern_variables(const fluent::Pattern& pattern) {
  return !walk_inline_expressions(pattern, [](const fluent::InlineExpression& expression) {
    return !std::holds_alternative<fluent::VariableReference>(expression.value);
  });
}

}  // namespace velto::i18n
