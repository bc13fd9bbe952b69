/*
 * Works out the byte range of a whole expression from its leaves, which leave out quotes, the `$`
 * or `-` in front of a name, and call parentheses. One-byte marks are added by arithmetic. The end
 * of a call is scanned for in the text when the callee's name really stands there, and is
 * otherwise computed from the tree. find_expression_span and find_select_span call each other, so
 * nested placeables resolve to their inner expression. Spans leaving find_expression_span are
 * tested against the text last, while a select's own span is tested only when it passes back
 * through there.
 */
#include "i18n/catalog/expression_span.h"

#include <string>

#include "text/utf8.h"

namespace velto::i18n {

namespace {

constexpr I18nErrorCode kCode = I18nErrorCode::InternalSourceMap;

I18nError span_error(std::string message) { return I18nError::make(kCode, std::move(message)); }

// `text` followed by a number, built by appending (gcc 12 warns falsely on
// "literal" + std::string).
std::string with_number(std::string_view text, std::uint64_t value) {
  std::string out(text);
  out += std::to_string(value);
  return out;
}

// The order of the tests matters: once start <= end <= size holds, both offsets are within the
// text when the character boundaries are looked at.
I18nResult<ExpressionSpan> checked(ExpressionSpan span, std::string_view text) {
  if (span.start > span.end || span.end > text.size() || !utf8::is_char_boundary(text, span.start) ||
      !utf8::is_char_boundary(text, span.end)) {
    std::string message = with_number("invalid operation range ", span.start);
    message += "..";
    message += std::to_string(span.end);
    return span_error(std::move(message));
  }
  return span;
}

// End of the last element of a pattern, from leaf ranges alone.
std::uint64_t element_end(const fluent::Expression& expression);

// Stops at the last leaf, so closing quotes, parentheses and braces are not counted: for "ab" with
// its opening quote at byte 4 the result is 7, not 8. A call counts up to its callee's name, or to
// the attribute name of a term that has one.
std::uint64_t inline_end(const fluent::InlineExpression& expression) {
  return std::visit(
      [](const auto& node) -> std::uint64_t {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, fluent::StringLiteral> || std::is_same_v<T, fluent::NumberLiteral>) {
          return node.value.end();
        } else if constexpr (std::is_same_v<T, fluent::VariableReference> ||
                             std::is_same_v<T, fluent::FunctionReference>) {
          return node.id.name.end();
        } else if constexpr (std::is_same_v<T, fluent::MessageReference> || std::is_same_v<T, fluent::TermReference>) {
          return node.attribute ? node.attribute->name.end() : node.id.name.end();
        } else {
          return element_end(*node.expression);
        }
      },
      expression.value);
}

// The pattern must have an element, since back() on an empty list is undefined. Both element_end
// and find_select_span test for that before calling.
std::uint64_t pattern_end(const fluent::Pattern& pattern) {
  const fluent::PatternElement& last = pattern.elements.back();
  if (const auto* text = std::get_if<fluent::TextElement>(&last)) return text->value.end();
  return element_end(*std::get<fluent::Placeable>(last).expression);
}

std::uint64_t element_end(const fluent::Expression& expression) {
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    // A nested select: the last element of its last variant's value. The
    // parser never yields a select without variants or an empty value.
    if (select->variants.empty() || select->variants.back().value.elements.empty()) return 0;
    return pattern_end(select->variants.back().value);
  }
  return inline_end(std::get<fluent::InlineExpression>(expression.value));
}

// A linked catalog's text is its diagnostic layout: leaves do not index
// their own text there and no parenthesis can be found. Its call ranges
// come from the tree instead, for locations and source maps only.
bool indexes_text(const fluent::SourceSpanText& leaf, std::string_view text) {
  // The bound is tested first because substr throws when its start lies past the end of the text.
  return leaf.end() <= text.size() && text.substr(leaf.start(), leaf.size()) == leaf.text();
}

std::uint64_t tree_call_end(const fluent::CallArguments& arguments, std::uint64_t callee_end);

// Just past an argument: a string literal's closing quote included.
std::uint64_t tree_inline_end(const fluent::InlineExpression& expression) {
  // Unlike inline_end, this counts the closing mark, since the parenthesis of the enclosing call
  // is placed right after it. Nested calls recurse through tree_call_end, and a placeable gets one
  // byte for its brace.
  if (const auto* string = std::get_if<fluent::StringLiteral>(&expression.value)) return string->value.end() + 1;
  if (const auto* function = std::get_if<fluent::FunctionReference>(&expression.value)) {
    return tree_call_end(function->arguments, function->id.name.end());
  }
  if (const auto* term = std::get_if<fluent::TermReference>(&expression.value); term && term->arguments) {
    return tree_call_end(*term->arguments, term->attribute ? term->attribute->name.end() : term->id.name.end());
  }
  if (std::holds_alternative<fluent::Placeable>(expression.value)) return inline_end(expression) + 1;
  return inline_end(expression);
}

// One byte past the last argument, for its closing parenthesis; "()"
// right after the callee when there is none.
std::uint64_t tree_call_end(const fluent::CallArguments& arguments, std::uint64_t callee_end) {
  // Named arguments follow positional ones in Fluent, so the last named one, if any, ends the
  // list. For F($a) at byte 0 the variable ends at 4 and the call at 5; for F() the callee ends at
  // 1 and the call at 3. Spaces or a comma before the parenthesis are not counted.
  const fluent::InlineExpression* last = nullptr;
  if (!arguments.named.empty()) {
    last = &arguments.named.back().value;
  } else if (!arguments.positional.empty()) {
    last = &arguments.positional.back();
  }
  return last ? tree_inline_end(*last) + 1 : callee_end + 2;
}

I18nResult<std::uint64_t> call_close(std::string_view text, const fluent::Identifier& callee, std::uint64_t offset,
                                     const fluent::CallArguments& arguments) {
  // Clamped to the text's size, since an end computed from the tree may run past a shorter layout
  // and checked() would then refuse the span.
  if (!indexes_text(callee.name, text)) return std::min<std::uint64_t>(tree_call_end(arguments, offset), text.size());
  return find_call_close(text, offset);
}

}  // namespace

I18nResult<std::uint64_t> find_call_close(std::string_view text, std::uint64_t offset) {
  std::uint64_t i = offset;
  // White space, line breaks included, may stand between the callee and its parenthesis.
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\f' || text[i] == '\r')) {
    ++i;
  }
  if (i >= text.size() || text[i] != '(') {
    return span_error(with_number("expected call parenthesis after byte ", offset));
  }
  // Parentheses inside string literals must not count. In F(")") with `offset` 1, depth becomes 1
  // at byte 1, the one at byte 3 is skipped as string text, and the one at byte 5 brings depth
  // back to 0, so 6 is returned.
  int depth = 0;
  bool in_string = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return span_error("unbalanced call parenthesis");
      if (--depth == 0) return i + 1;
    }
  }
  return span_error(with_number("unterminated call after byte ", offset));
}

I18nResult<ExpressionSpan> find_expression_span(const fluent::InlineExpression& expression, std::string_view text) {
  ExpressionSpan span;
  if (const auto* string = std::get_if<fluent::StringLiteral>(&expression.value)) {
    // The offsets are unsigned: taking one from a start of 0 would wrap to a huge value. The
    // variable and term branches guard their sign the same way.
    if (string->value.start() == 0) return span_error("string literal has no opening quote");
    // Widened by a byte on each side for the quotes: a value at 5..7 gives 4..8.
    span = {string->value.start() - 1, string->value.end() + 1};
  } else if (const auto* number = std::get_if<fluent::NumberLiteral>(&expression.value)) {
    span = {number->value.start(), number->value.end()};
  } else if (const auto* variable = std::get_if<fluent::VariableReference>(&expression.value)) {
    if (variable->id.name.start() == 0) return span_error("variable has no dollar sign");
    span = {variable->id.name.start() - 1, variable->id.name.end()};
  } else if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
    span = {message->id.name.start(), message->attribute ? message->attribute->name.end() : message->id.name.end()};
  } else if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
    if (term->id.name.start() == 0) return span_error("term has no leading hyphen");
    span = {term->id.name.start() - 1, term->attribute ? term->attribute->name.end() : term->id.name.end()};
    if (term->arguments) {
      // `span.end` is still the end of the callee here, attribute included, which is where the
      // search for the parenthesis begins; the result then replaces it.
      auto close = call_close(text, term->id, span.end, *term->arguments);
      if (!close) return std::move(close.error());
      span.end = close.value();
    }
  } else if (const auto* function = std::get_if<fluent::FunctionReference>(&expression.value)) {
    auto close = call_close(text, function->id, function->id.name.end(), function->arguments);
    if (!close) return std::move(close.error());
    span = {function->id.name.start(), close.value()};
  } else {
    // The placeable's own braces are left out: for { $x } the span is that of $x.
    auto inner = find_select_span(*std::get<fluent::Placeable>(expression.value).expression, text);
    if (!inner) return inner;
    span = inner.value();
  }
  return checked(span, text);
}

I18nResult<ExpressionSpan> find_select_span(const fluent::Expression& expression, std::string_view text) {
  const auto* select = std::get_if<fluent::SelectExpression>(&expression.value);
  if (!select) return find_expression_span(std::get<fluent::InlineExpression>(expression.value), text);
  auto selector = find_expression_span(select->selector, text);
  if (!selector) return selector;
  // Tested before pattern_end, which needs an element to read.
  if (select->variants.empty() || select->variants.back().value.elements.empty()) {
    return span_error("select has no variants");
  }
  // The last variant in source order sets the end, whether or not it is the default. With `$n ->`
  // at byte 0, a line break and `*[other] b` at byte 6, the text element is 15..16 and the span
  // 0..16. If the variant ends in a placeable, its closing brace is not included.
  return ExpressionSpan{selector.value().start, pattern_end(select->variants.back().value)};
}

}  // namespace velto::i18n
