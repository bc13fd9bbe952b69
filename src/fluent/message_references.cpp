/*
 * Walks a parsed pattern and puts the names of the messages it refers to into the caller's set, so
 * repeats collapse and earlier contents stay. The walk is a mutual recursion over the tree:
 * placeables go to walk_expression, inline expressions to walk_inline, and the variants of a
 * select lead back to collect_message_references. It reads syntax alone and looks no message up,
 * so messages that refer to each other cannot make it loop.
 */
#include "fluent/message_references.h"

namespace velto::fluent {

namespace {

void walk_expression(const Expression& expression, std::set<std::string>& out);

void walk_arguments(const CallArguments& arguments, std::set<std::string>& out);

void walk_inline(const InlineExpression& expression, std::set<std::string>& out) {
  if (const auto* message = std::get_if<MessageReference>(&expression.value)) {
    out.emplace(message->id.name.text());
  } else if (const auto* function = std::get_if<FunctionReference>(&expression.value)) {
    walk_arguments(function->arguments, out);
  } else if (const auto* term = std::get_if<TermReference>(&expression.value)) {
    if (term->arguments) walk_arguments(*term->arguments, out);
  } else if (const auto* placeable = std::get_if<Placeable>(&expression.value)) {
    walk_expression(*placeable->expression, out);
  }
}

void walk_arguments(const CallArguments& arguments, std::set<std::string>& out) {
  for (const InlineExpression& argument : arguments.positional) walk_inline(argument, out);
  for (const NamedArgument& argument : arguments.named) walk_inline(argument.value, out);
}

void walk_expression(const Expression& expression, std::set<std::string>& out) {
  if (const auto* select = std::get_if<SelectExpression>(&expression.value)) {
    walk_inline(select->selector, out);
    // No variant is left out, since the choice depends on the selector's value.
    for (const Variant& variant : select->variants) collect_message_references(variant.value, out);
  } else {
    walk_inline(std::get<InlineExpression>(expression.value), out);
  }
}

}  // namespace

void collect_message_references(const Pattern& pattern, std::set<std::string>& out) {
  for (const PatternElement& element : pattern.elements) {
    if (const auto* placeable = std::get_if<Placeable>(&element)) walk_expression(*placeable->expression, out);
  }
}

}  // namespace velto::fluent
