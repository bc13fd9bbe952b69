// One walk order for every check over a pattern: elements in order; a
// placeable's expression; a select's selector, then each variant's value; a
// call's positional arguments, then its named arguments' values; a nested
// placeable's expression. Referenced definitions are never followed. Depth
// is bounded by the parser's nesting limit.
#pragma once

#include <variant>

#include "fluent/ast.h"

namespace velto::i18n {

// Calls visit(const fluent::InlineExpression&) for every inline expression,
// a node before its arguments. visit returns false to stop; the walk then
// returns false as well.
template <class Visit>
bool walk_inline_expressions(const fluent::Pattern& pattern, Visit&& visit);

namespace detail {

template <class Visit>
bool walk_expression(const fluent::Expression& expression, Visit& visit);

template <class Visit>
bool walk_call(const fluent::CallArguments& arguments, Visit& visit);

template <class Visit>
bool walk_inline(const fluent::InlineExpression& expression, Visit& visit) {
  if (!visit(expression)) return false;
  if (const auto* function = std::get_if<fluent::FunctionReference>(&expression.value)) {
    return walk_call(function->arguments, visit);
  }
  if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
    return !term->arguments || walk_call(*term->arguments, visit);
  }
  if (const auto* placeable = std::get_if<fluent::Placeable>(&expression.value)) {
    return walk_expression(*placeable->expression, visit);
  }
  return true;
}

template <class Visit>
bool walk_call(const fluent::CallArguments& arguments, Visit& visit) {
  for (const fluent::InlineExpression& argument : arguments.positional) {
    if (!walk_inline(argument, visit)) return false;
  }
  for (const fluent::NamedArgument& argument : arguments.named) {
    if (!walk_inline(argument.value, visit)) return false;
  }
  return true;
}

template <class Visit>
bool walk_pattern(const fluent::Pattern& pattern, Visit& visit) {
  for (const fluent::PatternElement& element : pattern.elements) {
    if (const auto* placeable = std::get_if<fluent::Placeable>(&element)) {
      if (!walk_expression(*placeable->expression, visit)) return false;
    }
  }
  return true;
}

template <class Visit>
bool walk_expression(const fluent::Expression& expression, Visit& visit) {
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    if (!walk_inline(select->selector, visit)) return false;
    for (const fluent::Variant& variant : select->variants) {
      if (!walk_pattern(variant.value, visit)) return false;
    }
    return true;
  }
  return walk_inline(std::get<fluent::InlineExpression>(expression.value), visit);
}

}  // namespace detail

template <class Visit>
bool walk_inline_expressions(const fluent::Pattern& pattern, Visit&& visit) {
  return detail::walk_pattern(pattern, visit);
}

}  // namespace velto::i18n
