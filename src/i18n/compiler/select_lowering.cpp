/*
 * Checks one select expression and appends its rewritten text and selector operation to a
 * LoweredPattern. The checks go from the selector's span through repeated keys to the selector's
 * form and declared type, and that type decides between a plain string select and a generated
 * plural call. The numeric branch fills `exact_keys`, which the closing loop reads by variant
 * index to write each key before lowering that variant's pattern into the same output. The first
 * failure ends the work, and text appended by then stays in the output.
 */
#include "i18n/compiler/select_lowering.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "decimal/wire_text.h"
#include "i18n/compiler/internal_ids.h"
#include "json/quoted_form.h"

namespace velto::i18n {
namespace lowering_detail {
namespace {

// The identifier keys a numeric select accepts; a string select takes identifiers of any text.
bool is_plural_category(std::string_view key) {
  return key == "zero" || key == "one" || key == "two" || key == "few" || key == "many" || key == "other";
}

const fluent::SourceSpanText& key_span(const fluent::VariantKey& key) {
  if (const auto* identifier = std::get_if<fluent::Identifier>(&key)) return identifier->name;
  return std::get<fluent::NumberLiteral>(key).value;
}

// One entry of the exact option, written as `canonical:key`.
struct ExactValue {
  std::string canonical;
  std::string key;
};

}  // namespace

// Returns nothing on success. After an error `out` may hold part of the select, so a caller must
// not use its text.
std::optional<I18nError> lower_select_into(LoweredPattern& out, const fluent::SelectExpression& select,
                                           const LoweringContext& context) {
  // Found before any check because the selector errors and the recorded operation need these
  // offsets; if the selector cannot be located, that error comes first.
  I18nResult<ExpressionSpan> found =
      find_expression_span(select.selector, context.graph.catalogs[context.catalog].source);
  if (!found) return std::move(found.error());
  const ExpressionSpan selector_span = found.value();
  const auto at_selector = [&](I18nErrorCode code, std::string message) {
    return located(context, code, std::move(message), selector_span.start, selector_span.end);
  };
  const auto at_key = [&](const fluent::Variant& variant, I18nErrorCode code, std::string message) {
    const fluent::SourceSpanText& span = key_span(variant.key);
    return located(context, code, std::move(message), span.start(), span.end());
  };

  // Keys met so far, by text: a select may carry thousands of variants.
  std::unordered_set<std::string_view> seen_keys;
  seen_keys.reserve(select.variants.size());
  for (const fluent::Variant& variant : select.variants) {
    const auto* key = std::get_if<fluent::Identifier>(&variant.key);
    // Number keys are left to the numeric branch, which compares them by canonical value, not by
    // spelling.
    if (key != nullptr && !seen_keys.insert(key->name.text()).second) {
      return at_key(variant, I18nErrorCode::SelectorVariantDuplicate,
                    "selector variant " + json::quoted_form(key->name.text()) + " is declared more than once");
    }
  }

  std::string_view variable;
  bool ordinal = false;
  // A call to any function but NUMBER falls through to the last branch, since it is no variable
  // reference either.
  if (const auto* call = std::get_if<fluent::FunctionReference>(&select.selector.value);
      call != nullptr && call->id.name.text() == "NUMBER") {
    const fluent::VariableReference* operand = nullptr;
    // The operand stays null for no argument, for several, and for one that is not a variable, so
    // one test covers all three.
    if (call->arguments.positional.size() == 1) {
      operand = std::get_if<fluent::VariableReference>(&call->arguments.positional.front().value);
    }
    if (operand == nullptr)
      return at_selector(I18nErrorCode::OrdinalSelector, "ordinal selector requires exactly one variable");
    const auto& named = call->arguments.named;
    const fluent::StringLiteral* mode = nullptr;
    // A second option beside the type leaves `mode` null, so the call is refused even if its type
    // is "ordinal".
    if (named.size() == 1 && named.front().name.name.text() == "type") {
      mode = std::get_if<fluent::StringLiteral>(&named.front().value.value);
    }
    if (mode == nullptr || mode->value.text() != "ordinal") {
      return at_selector(I18nErrorCode::SelectorUnsupported,
                         "NUMBER selector must use the literal option type: \"ordinal\"");
    }
    variable = operand->id.name.text();
    ordinal = true;
  } else if (const auto* reference = std::get_if<fluent::VariableReference>(&select.selector.value)) {
    variable = reference->id.name.text();
  } else {
    return at_selector(I18nErrorCode::SelectorUnsupported,
                       "selector must be a numeric variable or NUMBER($value, type: \"ordinal\")");
  }

  // An undeclared variable gets an empty type and so ends in the type error below.
  const auto declared = context.contract.find(variable);
  const std::string_view type = declared == context.contract.end() ? std::string_view() : declared->second;
  const bool numeric = type == "int" || type == "Decimal";
  // NUMBER over a "str" variable is neither numeric nor a string select, so it is refused as well.
  const bool string_select = !ordinal && type == "str";
  if (!numeric && !string_select) {
    return at_selector(I18nErrorCode::SelectorType,
                       "selector $" + std::string(variable) + " must have type int or Decimal");
  }

  // Generated keys of the numeric variants, by variant index.
  std::vector<std::string> exact_keys(select.variants.size());
  if (string_select) {
    for (const fluent::Variant& variant : select.variants) {
      if (std::holds_alternative<fluent::NumberLiteral>(variant.key)) {
        return at_selector(I18nErrorCode::StringSelectorNumberVariant,
                           "string selector $" + std::string(variable) + " cannot use numeric variants");
      }
    }
    out.text += '$';
    out.text += variable;
    out.text += " ->";
  } else {
    std::vector<ExactValue> exact;
    std::unordered_set<std::string> seen_values;
    // The loop goes by index because `exact_keys` runs parallel to the variants: an identifier
    // variant leaves its place empty, which later means that it keeps its own key.
    for (std::size_t i = 0; i < select.variants.size(); ++i) {
      const auto* number = std::get_if<fluent::NumberLiteral>(&select.variants[i].key);
      if (number == nullptr) continue;
      std::optional<std::string> canonical = decimal::canonical_decimal_text(number->value.text());
      if (!canonical) {
        return at_key(
            select.variants[i], I18nErrorCode::ExactSelectorValue,
            "exact selector value " + json::quoted_form(number->value.text()) + " is not canonical numeric input");
      }
      // Two spellings with one canonical text would claim the same exact value, so the canonical
      // text is what must be unique.
      if (!seen_values.insert(*canonical).second) {
        return at_key(select.variants[i], I18nErrorCode::ExactSelectorDuplicate,
                      "exact selector value " + json::quoted_form(*canonical) + " is declared more than once");
      }
      // The key is derived before the next line moves the canonical text away.
      exact_keys[i] = exact_variant_key(*canonical);
      exact.push_back(ExactValue{std::move(*canonical), exact_keys[i]});
    }
    // A separate pass after the numbers, so a bad exact value is reported ahead of a bad category
    // even if it stands later in the select.
    for (const fluent::Variant& variant : select.variants) {
      const auto* key = std::get_if<fluent::Identifier>(&variant.key);
      if (key != nullptr && !is_plural_category(key->name.text())) {
        return at_key(variant, I18nErrorCode::SelectorVariant,
                      "unsupported plural category " + json::quoted_form(key->name.text()));
      }
    }
    // With variable n and exact values 0 and 1 whose keys are a and b, the selector becomes
    // `VELTO_PLURAL($n, exact: "0:a,1:b")` and the detail "0,1". Without exact values the option
    // is left out and the detail stays unset, not empty.
    std::string selector = "VELTO_PLURAL($";
    selector += variable;
    std::optional<std::string> detail;
    if (!exact.empty()) {
      selector += ", exact: \"";
      detail.emplace();
      for (std::size_t i = 0; i < exact.size(); ++i) {
        if (i > 0) {
          selector += ',';
          *detail += ',';
        }
        selector += exact[i].canonical;
        selector += ':';
        selector += exact[i].key;
        *detail += exact[i].canonical;
      }
      selector += '"';
    }
    if (ordinal) selector += ", mode: \"ordinal\"";
    selector += ')';
    push_operation(out, selector, ordinal ? "ordinal-selector" : "plural-selector", std::move(detail), selector_span);
    out.text += " ->";
  }

  // Source order and the default mark are kept. Each variant's pattern goes into the same `out`,
  // following the text written so far.
  for (std::size_t i = 0; i < select.variants.size(); ++i) {
    const fluent::Variant& variant = select.variants[i];
    out.text += variant.is_default ? "\n    *[" : "\n    [";
    out.text += exact_keys[i].empty() ? key_span(variant.key).text() : std::string_view(exact_keys[i]);
    out.text += "] ";
    if (auto error = lower_pattern_into(out, variant.value, context)) return error;
  }
  out.text += '\n';
  return std::nullopt;
}

}  // namespace lowering_detail

I18nResult<LoweredPattern> lower_select_expression(const fluent::SelectExpression& select,
                                                   const LoweringContext& context) {
  // Starting from an empty pattern means that a failed lowering drops its partial text with `out`.
  LoweredPattern out;
  if (auto error = lowering_detail::lower_select_into(out, select, context)) return std::move(*error);
  return out;
}

}  // namespace velto::i18n
