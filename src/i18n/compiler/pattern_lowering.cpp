/*
 * Walks a parsed Fluent pattern depth first and appends its rewritten form to one LoweredPattern.
 * lower_pattern_into takes the elements in order, lower_expression_into parts selects from inline
 * expressions, and lower_inline_into dispatches on the node type, returning to
 * lower_expression_into for a nested placeable. Calls, variables and references end in
 * push_operation, which writes the text and records its range together, so the ranges are offsets
 * into that same buffer. An error comes back as a filled optional and ends the walk at once, with
 * the text written so far still in the buffer.
 */
#include "i18n/compiler/pattern_lowering.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "fluent/bidi.h"
#include "i18n/catalog/literal_bidi.h"
#include "i18n/compiler/internal_ids.h"
#include "i18n/registry/registry_validation.h"
#include "json/quoted_form.h"

namespace velto::i18n {
namespace lowering_detail {
namespace {

constexpr std::string_view kLineFeed = "{ \"\\u000A\" }";

// context.catalog must already be a valid index into graph.catalogs.
const CheckedCatalog& lowered_catalog(const LoweringContext& context) {
  return context.graph.catalogs[context.catalog];
}

// Authored text, with every line feed and the blanks that open a pattern
// moved into string placeables: the artifact's own line structure and its
// blank stripping then cannot change it.
void append_text(LoweredPattern& out, std::string_view text, bool opens_pattern) {
  if (opens_pattern) {
    std::size_t blanks = 0;
    while (blanks < text.size() && text[blanks] == ' ') ++blanks;
    if (blanks > 0) {
      out.text += "{ \"";
      out.text.append(text.substr(0, blanks));
      out.text += "\" }";
      text.remove_prefix(blanks);
    }
  }
  // Blanks after a line feed need no placeable of their own: they follow the closing brace of
  // kLineFeed on the same artifact line, where they are no longer leading blanks. Each round drops
  // the text up to and including the feed, so the search restarts on the rest.
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n')) {
    out.text.append(text.substr(0, at));
    out.text += kLineFeed;
    text.remove_prefix(at + 1);
  }
  out.text.append(text);
}

// Checks the function name, the operand, its type and then the profile, reporting the first that
// fails. Nothing is appended until all have passed, so a refused call adds no text and no
// operation.
std::optional<I18nError> lower_call(LoweredPattern& out, const fluent::FunctionReference& call, ExpressionSpan span,
                                    const LoweringContext& context) {
  const std::string_view name = call.id.name.text();
  const auto fail = [&](I18nErrorCode code, std::string message) {
    return located(context, code, std::move(message), span.start, span.end);
  };
  const bool number = name == "NUMBER";
  if (!number && name != "DATETIME") {
    return fail(I18nErrorCode::FunctionUnsupported, "authored function " + std::string(name) + " is not supported");
  }
  // Stays null for no operand, for several, and for a single one that is not a variable, as in
  // NUMBER(5), so one test below covers all three.
  const fluent::VariableReference* operand = nullptr;
  if (call.arguments.positional.size() == 1) {
    operand = std::get_if<fluent::VariableReference>(&call.arguments.positional.front().value);
  }
  if (operand == nullptr)
    return fail(I18nErrorCode::FormatOperand, std::string(name) + " requires exactly one variable operand");
  const std::string_view variable = operand->id.name.text();
  const auto declared = context.contract.find(variable);
  // The test against end() has to come first, because `declared` may be dereferenced only when the
  // contract holds the variable.
  const bool accepted =
      declared != context.contract.end() &&
      (number ? (declared->second == "int" || declared->second == "Decimal") : declared->second == "datetime");
  if (!accepted) {
    // The type is shown as None when the contract lacks the variable and as Some(...) around the
    // quoted type otherwise, which tells an undeclared variable from one of the wrong type.
    std::string message = std::string(name) + " cannot format $" + std::string(variable) + " with type ";
    if (declared == context.contract.end()) {
      message += "None";
    } else {
      message += "Some(";
      json::append_quoted_form(message, declared->second);
      message += ")";
    }
    return fail(I18nErrorCode::FormatType, std::move(message));
  }
  // Requiring exactly one named argument refuses extra options and also guarantees that front()
  // below has an element.
  if (call.arguments.named.size() != 1) {
    return fail(I18nErrorCode::FormatProfile, std::string(name) + " requires one literal profile and no other options");
  }
  const fluent::NamedArgument& option = call.arguments.named.front();
  if (option.name.name.text() != "profile") {
    return fail(I18nErrorCode::FormatProfile, std::string(name) + " requires a literal profile");
  }
  const auto* literal = std::get_if<fluent::StringLiteral>(&option.value.value);
  if (literal == nullptr)
    return fail(I18nErrorCode::FormatProfile, std::string(name) + " profile must be a string literal");
  const std::string_view profile = literal->value.text();
  // The name is pasted between quotes below without escaping, so it has to pass this check first.
  if (!is_valid_profile_name(profile)) {
    return fail(I18nErrorCode::FormatProfile, "invalid formatter profile " + json::quoted_form(profile));
  }
  std::string text(name);
  text += "($";
  text += variable;
  text += ", profile: \"";
  text += profile;
  text += "\")";
  push_operation(out, text, number ? "number" : "datetime", std::string(profile), span);
  return std::nullopt;
}

// Handles a variable used without a function, where the contract type picks the wrapper: $name of
// type str becomes VELTO_TEXT($name), and a Slot becomes SLOT($name).
std::optional<I18nError> lower_variable(LoweredPattern& out, std::string_view variable, ExpressionSpan span,
                                        const LoweringContext& context) {
  const auto declared = context.contract.find(variable);
  // Unlike in lower_call, a variable missing from the contract is reported here as an internal
  // error, without a source location.
  if (declared == context.contract.end()) {
    return I18nError::make(I18nErrorCode::InternalContract, "no source type for $" + std::string(variable));
  }
  const std::string& type = declared->second;
  std::string_view function;
  std::string_view kind;
  if (type == "str" || type == "scalar") {
    function = "VELTO_TEXT";
    kind = "scalar";
  } else if (type == "Slot") {
    function = "SLOT";
    kind = "slot";
  } else {
    // Types such as int, Decimal and datetime end here: they have no default rendering, so the
    // author must name a function and a profile.
    return located(context, I18nErrorCode::FormatRequired,
                   "$" + std::string(variable) + " has type " + type + " and must use NUMBER or DATETIME", span.start,
                   span.end);
  }
  std::string text(function);
  text += "($";
  text += variable;
  text += ')';
  push_operation(out, text, kind, std::string(variable), span);
  return std::nullopt;
}

// Closes the recursion between placeables and their contents. Whatever is not a select must be an
// InlineExpression, since std::get throws on another alternative.
std::optional<I18nError> lower_expression_into(LoweredPattern& out, const fluent::Expression& expression,
                                               const LoweringContext& context) {
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    return lower_select_into(out, *select, context);
  }
  return lower_inline_into(out, std::get<fluent::InlineExpression>(expression.value), context);
}

}  // namespace

// The path and source come from the catalog being lowered but the message id from the output, so
// an error inside a private term points at the term's text while naming the message under
// compilation.
I18nError located(const LoweringContext& context, I18nErrorCode code, std::string message, std::uint64_t start,
                  std::uint64_t end) {
  const CheckedCatalog& catalog = lowered_catalog(context);
  return I18nError::make(code, std::move(message))
      .with_location(catalog.path, catalog.source, start, end)
      .with_message_id(context.output.message_id);
}

std::optional<I18nError> lower_pattern_into(LoweredPattern& out, const fluent::Pattern& pattern,
                                            const LoweringContext& context) {
  // Cleared after the first element of either kind: in "{ $a } b" the blank before b follows a
  // placeable, so it is written as plain text.
  bool first = true;
  for (const fluent::PatternElement& element : pattern.elements) {
    if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
      // Tested before anything of this element is appended; the error covers the range of the
      // whole text element, not the single character.
      if (fluent::contains_bidi_control(text->value.text())) {
        return located(context, I18nErrorCode::BidiControlCatalog,
                       "decoded catalog text contains a prohibited bidi-control character", text->value.start(),
                       text->value.end());
      }
      append_text(out, text->value.text(), first);
    } else {
      out.text += "{ ";
      if (auto error = lower_expression_into(out, *std::get<fluent::Placeable>(element).expression, context)) {
        return error;
      }
      out.text += " }";
    }
    first = false;
  }
  return std::nullopt;
}

std::optional<I18nError> lower_inline_into(LoweredPattern& out, const fluent::InlineExpression& expression,
                                           const LoweringContext& context) {
  // Found before the dispatch because most branches need it, for an error or for the operation's
  // authored range. A failure here therefore stops the lowering even for a number literal, which
  // does not use the span.
  I18nResult<ExpressionSpan> found = find_expression_span(expression, lowered_catalog(context).source);
  if (!found) return std::move(found.error());
  const ExpressionSpan span = found.value();
  // The return type is spelled out because the branches return std::nullopt, an I18nError or an
  // optional, from which no common type could be deduced.
  return std::visit(
      [&](const auto& node) -> std::optional<I18nError> {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, fluent::StringLiteral>) {
          if (literal_has_bidi_control(node.value.text())) {
            return located(context, I18nErrorCode::BidiControlCatalog,
                           "decoded Fluent string contains a prohibited bidi-control character", span.start, span.end);
          }
          // Written back between quotes as it stands, with no escaping step and no operation
          // recorded.
          out.text += '"';
          out.text += node.value.text();
          out.text += '"';
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, fluent::NumberLiteral>) {
          out.text += node.value.text();
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, fluent::FunctionReference>) {
          return lower_call(out, node, span, context);
        } else if constexpr (std::is_same_v<T, fluent::MessageReference>) {
          // The attribute is part of the key, so a reference to a message's value and one to its
          // attribute are looked up as different outputs.
          OutputKey key{std::string(node.id.name.text()), std::nullopt};
          if (node.attribute) key.attribute = std::string(node.attribute->name.text());
          std::string name = output_name(key);
          const auto selected = context.selection.definitions.find(key);
          // Null both when the selection has no definition for the key and when the graph has no
          // catalog for the one it names; either way there is no catalog to build the internal id
          // from.
          const CheckedCatalog* catalog =
              selected == context.selection.definitions.end() ? nullptr : context.graph.catalog(selected->second);
          if (catalog == nullptr) {
            return internal_graph_error("linked graph omitted public reference " + json::quoted_form(name));
          }
          // Declared outside the call so that it outlives push_operation, which copies the text it
          // is given.
          InternalIdBuffer id;
          push_operation(out, output_internal_id(context.selection.locale, key, *catalog, id), "public-reference",
                         std::move(name), span);
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, fluent::TermReference>) {
          // Refused before the id is built, since the reference written below has no place for an
          // attribute or arguments.
          if (node.attribute || node.arguments) {
            return located(context, I18nErrorCode::Phase0SubsetExpression,
                           "term attributes and term arguments are outside this compiler slice", span.start, span.end);
          }
          const std::string_view term = node.id.name.text();
          InternalIdBuffer id;
          // Unlike a message reference this needs no lookup in the selection: the id is built from
          // the catalog being lowered, the one the term belongs to.
          push_operation(out, private_term_id(context.selection.locale, term, lowered_catalog(context), id),
                         "private-term", "-" + std::string(term), span);
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, fluent::VariableReference>) {
          return lower_variable(out, node.id.name.text(), span, context);
        } else {
          // These braces are in addition to those of the enclosing placeable: { { $x } } with $x
          // of type str becomes { { VELTO_TEXT($x) } }.
          out.text += "{ ";
          if (auto error = lower_expression_into(out, *node.expression, context)) return error;
          out.text += " }";
          return std::nullopt;
        }
      },
      expression.value);
}

}  // namespace lowering_detail

// The range is half open and measured around the append: after "{ ", the eight characters of
// SLOT($x) are recorded as [2, 10).
void push_operation(LoweredPattern& pattern, std::string_view text, std::string_view kind,
                    std::optional<std::string> detail, ExpressionSpan authored) {
  const std::uint64_t start = pattern.text.size();
  pattern.text.append(text);
  pattern.operations.push_back(GeneratedOperation{std::string(kind), std::move(detail), authored.start, authored.end,
                                                  start, pattern.text.size()});
}

// The shift must be read before the text grows. With 10 bytes already present, a nested range [2,
// 10) becomes [12, 20); authored offsets stay, as they refer to the catalog's source. `nested`
// must be a different object from `pattern`, whose operations grow during the loop.
void append_lowered(LoweredPattern& pattern, const LoweredPattern& nested) {
  const std::uint64_t shift = pattern.text.size();
  pattern.text += nested.text;
  for (GeneratedOperation operation : nested.operations) {
    operation.generated_start += shift;
    operation.generated_end += shift;
    pattern.operations.push_back(std::move(operation));
  }
}

I18nResult<LoweredPattern> lower_pattern(const fluent::Pattern& pattern, const LoweringContext& context) {
  LoweredPattern out;
  if (auto error = lowering_detail::lower_pattern_into(out, pattern, context)) return std::move(*error);
  return out;
}

// After an error `out` holds a partial pattern, which must not be used; the next call empties it.
std::optional<I18nError> lower_pattern_reusing(LoweredPattern& out, const fluent::Pattern& pattern,
                                               const LoweringContext& context) {
  out.text.clear();
  out.operations.clear();
  return lowering_detail::lower_pattern_into(out, pattern, context);
}

// Ranges count from the start of the expression itself, so a caller that puts text before it has
// to shift them, as append_lowered does.
I18nResult<LoweredPattern> lower_inline_expression(const fluent::InlineExpression& expression,
                                                   const LoweringContext& context) {
  LoweredPattern out;
  if (auto error = lowering_detail::lower_inline_into(out, expression, context)) return std::move(*error);
  return out;
}

}  // namespace velto::i18n
