/*
 * Computes how often each Slot is certain to be emitted by an output, and reports the first one
 * whose count is zero. For each key, SlotWalk first collects the message references in its pattern
 * and walks them, then counts the pattern itself, taking the referenced counts from the memo. Both
 * passes must meet the references in the same order, because the count matches them by position
 * alone. The reference stack finds cycles and limits depth, while the memo keeps a key shared by
 * several paths from being walked again.
 */
#include "i18n/compiler/slot_paths.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string_view>

#include "i18n/catalog/expression_span.h"
#include "i18n/catalog/locate_message.h"
#include "i18n/compiler/output_contracts.h"
#include "i18n/compiler/reference_walkers.h"

namespace velto::i18n {
namespace {

// Comparing with max - b avoids the overflow itself: for a = max - 1 and b = 3, a exceeds max - 3,
// so the result is max instead of wrapping to 1.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool any_emitted(const SlotCounts& counts) {
  return std::any_of(counts.begin(), counts.end(), [](std::uint64_t n) { return n != 0; });
}

// One check of one output: the root contract's Slots, the counts of every
// key walked so far (a key reached along many paths is walked once) and
// the keys being walked.
class SlotWalk {
 public:
  // `slots` must be in ascending order, as slot_of searches it by halves. The names are views and
  // the other arguments references, so all of them must outlive the walk.
  SlotWalk(GraphCheckState& state, const CandidateSelection& selection, std::vector<std::string_view> slots)
      : state_(state), selection_(selection), slots_(std::move(slots)) {}

  // On failure the key stays on the stack and out of the memo; the error then passes up through
  // every caller, so a walk is not continued after one.
  I18nResult<SlotCounts> walk_output_slots(const OutputKey& key) {
    ReferenceNode node = key;
    // A key enters the memo only after it leaves the stack, so one still being walked is caught
    // here: with a referring to b and b to a, the second a is the cycle.
    if (stack_.contains(node)) return reference_cycle_error(node);
    if (const auto known = memo_.find(key); known != memo_.end()) return known->second;
    if (auto error = stack_.push(std::move(node))) return std::move(*error);
    const auto selected = selection_.definitions.find(key);
    if (selected == selection_.definitions.end()) {
      return internal_graph_error("selection has no definition for " + output_name(key));
    }
    const CheckedCatalog& catalog = state_.graph().catalogs.at(selected->second);
    const fluent::Pattern* pattern = find_output_pattern(state_.graph(), selected->second, key);
    if (pattern == nullptr) return internal_graph_error("selected catalog does not define " + output_name(key));

    // The references the count meets are walked first, from here, so that
    // no walk nests placeables and references into each other on the
    // stack; a failure waits until the count reaches its reference, after
    // any error that comes before it in the pattern.
    Place place{catalog, key, {}, 0, std::nullopt};
    // The list is complete before the loop starts, since each nested walk holds a reference to its
    // element and a growing vector would move it.
    collect_counted_references(*pattern, place.references);
    for (; place.walked < place.references.size(); ++place.walked) {
      // If the second of three references fails, `walked` stays at 1: the first is in the memo,
      // the second has its error in `failure`, and the third is never walked.
      I18nResult<SlotCounts> counts = walk_output_slots(place.references[place.walked]);
      if (!counts) {
        place.failure = std::move(counts.error());
        break;
      }
    }
    I18nResult<SlotCounts> counts = count_pattern_slots(*pattern, place);
    if (!counts) return counts;
    // The key is finished: it leaves the stack so that a sibling may refer to it again without
    // looking like a cycle.
    stack_.pop();
    memo_.emplace(key, counts.value());
    return counts;
  }

 private:
  // The catalog and key whose pattern is being counted, for locations,
  // and its references: those before `walked` are in the memo, the one at
  // `walked` failed with `failure` (if any).
  struct Place {
    const CheckedCatalog& catalog;
    const OutputKey& key;
    std::vector<OutputKey> references;
    std::size_t walked = 0;
    std::optional<I18nError> failure;
    std::size_t next = 0;  // the next reference the count meets
  };

  // The message references the count meets, in its order: not those in
  // selectors or in call arguments.
  static void collect_counted_references(const fluent::Pattern& pattern, std::vector<OutputKey>& out) {
    // Text elements hold no references. The order here has to stay that of count_pattern_slots.
    for (const fluent::PatternElement& element : pattern.elements) {
      if (const auto* placeable = std::get_if<fluent::Placeable>(&element)) {
        collect_counted_references(*placeable->expression, out);
      }
    }
  }

  static void collect_counted_references(const fluent::Expression& expression, std::vector<OutputKey>& out) {
    if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
      // Variants are taken in source order and the selector is passed over, just as the count
      // does; a reference collected from the selector would shift every later index.
      for (const fluent::Variant& variant : select->variants) collect_counted_references(variant.value, out);
      return;
    }
    const fluent::InlineExpression& inline_expression = std::get<fluent::InlineExpression>(expression.value);
    if (const auto* message = std::get_if<fluent::MessageReference>(&inline_expression.value)) {
      OutputKey key{std::string(message->id.name.text()), std::nullopt};
      if (message->attribute) key.attribute = std::string(message->attribute->name.text());
      out.push_back(std::move(key));
    } else if (const auto* placeable = std::get_if<fluent::Placeable>(&inline_expression.value)) {
      collect_counted_references(*placeable->expression, out);
    }
  }

  // One zero per Slot, so that count vectors can be combined index by index.
  SlotCounts none() const { return SlotCounts(slots_.size(), 0); }

  // Index of the variable among the Slots, or none.
  std::optional<std::size_t> slot_of(const fluent::InlineExpression& expression) const {
    const auto* variable = std::get_if<fluent::VariableReference>(&expression.value);
    if (variable == nullptr) return std::nullopt;
    // The search gives the first name not less than the variable's, so equality must still be
    // tested: an ordinary variable may land on a neighbouring Slot or at the end.
    const auto found = std::lower_bound(slots_.begin(), slots_.end(), variable->id.name.text());
    if (found == slots_.end() || *found != variable->id.name.text()) return std::nullopt;
    return static_cast<std::size_t>(found - slots_.begin());
  }

  static I18nError located(I18nResult<ExpressionSpan> span, I18nErrorCode code, std::string message,
                           const Place& place) {
    // When the expression cannot be located, the error of that search replaces the intended one.
    if (!span) return std::move(span.error());
    return I18nError::make(code, std::move(message))
        .with_location(place.catalog.path, place.catalog.source, span.value().start, span.value().end)
        .with_message_id(place.key.message_id);
  }

  I18nResult<SlotCounts> count_pattern_slots(const fluent::Pattern& pattern, Place& place) {
    SlotCounts total = none();
    for (const fluent::PatternElement& element : pattern.elements) {
      const auto* placeable = std::get_if<fluent::Placeable>(&element);
      if (placeable == nullptr) continue;
      I18nResult<SlotCounts> counts = count_expression_slots(*placeable->expression, place);
      if (!counts) return counts;
      // The elements of a pattern are all emitted, so their counts add up: two placeables of one
      // Slot give 2.
      for (std::size_t i = 0; i < total.size(); ++i) total[i] = saturating_add(total[i], counts.value()[i]);
    }
    return total;
  }

  I18nResult<SlotCounts> count_expression_slots(const fluent::Expression& expression, Place& place) {
    const auto* select = std::get_if<fluent::SelectExpression>(&expression.value);
    if (select == nullptr) return count_inline_slots(std::get<fluent::InlineExpression>(expression.value), place);
    // Tested before the variants, so a Slot used as selector is reported ahead of errors inside
    // them.
    if (slot_of(select->selector)) {
      return located(find_expression_span(select->selector, place.catalog.source), I18nErrorCode::SlotSelector,
                     "Slot values cannot be selectors", place);
    }
    std::optional<SlotCounts> poorest;
    for (const fluent::Variant& variant : select->variants) {
      I18nResult<SlotCounts> counts = count_pattern_slots(variant.value, place);
      if (!counts) return counts;
      // The first variant sets the starting point, because a minimum begun from zeros would stay
      // zero. Variants counting {1, 1} and {2, 0} give {1, 0}: the second Slot is missing on one
      // path.
      if (!poorest) {
        poorest = std::move(counts.value());
        continue;
      }
      for (std::size_t i = 0; i < poorest->size(); ++i) (*poorest)[i] = std::min((*poorest)[i], counts.value()[i]);
    }
    return poorest ? std::move(*poorest) : none();
  }

  I18nResult<SlotCounts> count_inline_slots(const fluent::InlineExpression& expression, Place& place) {
    // Reached for a Slot standing directly in a placeable or as the whole content of a nested one;
    // the nested case is refused by the placeable branch below, which sees the nonzero count.
    if (const auto slot = slot_of(expression)) {
      SlotCounts counts = none();
      counts[*slot] = 1;
      return counts;
    }
    if (const auto* function = std::get_if<fluent::FunctionReference>(&expression.value)) {
      const auto refuse = [&](const fluent::InlineExpression& argument) {
        return located(find_expression_span(argument, place.catalog.source), I18nErrorCode::SlotFunction,
                       "Slot values cannot be passed to authored Fluent functions", place);
      };
      // A call adds nothing to the counts, so a Slot among its arguments has to be refused here or
      // it would only show up as missing.
      for (const fluent::InlineExpression& argument : function->arguments.positional) {
        if (slot_of(argument)) return refuse(argument);
      }
      for (const fluent::NamedArgument& argument : function->arguments.named) {
        if (slot_of(argument.value)) return refuse(argument.value);
      }
      return none();
    }
    if (std::holds_alternative<fluent::MessageReference>(expression.value)) {
      // Advances for repeats too, as the collected list keeps them; the index is thus the position
      // of this reference in `references`.
      const std::size_t index = place.next++;
      // The saved error comes out only here, which lets an earlier error in the same pattern be
      // reported first.
      if (index == place.walked && place.failure) return std::move(*place.failure);
      // Reached only if the two passes disagree on the references, as each one before `walked` has
      // been walked and the failed one is handled above.
      if (index >= place.walked) return internal_graph_error("slot walk lost a reference");
      const auto known = memo_.find(place.references[index]);
      if (known == memo_.end()) return internal_graph_error("slot walk lost a reference");
      return known->second;
    }
    if (const auto* placeable = std::get_if<fluent::Placeable>(&expression.value)) {
      // Errors inside the braces come before the nesting error. The inner counts may also come
      // from a select or a message reference, so a Slot reached through those is refused as nested
      // too.
      I18nResult<SlotCounts> inner = count_expression_slots(*placeable->expression, place);
      if (!inner) return inner;
      if (any_emitted(inner.value())) {
        return located(find_select_span(*placeable->expression, place.catalog.source), I18nErrorCode::SlotNested,
                       "Slot values must be direct standalone placeables", place);
      }
      return none();
    }
    return none();  // other variables, literals, terms (their arguments are not examined)
  }

  GraphCheckState& state_;
  const CandidateSelection& selection_;
  std::vector<std::string_view> slots_;
  // Holds finished counts only, never those of a key still on the stack.
  std::map<OutputKey, SlotCounts> memo_;
  ReferenceStack stack_;
};

}  // namespace

std::optional<I18nError> check_required_slot_paths(GraphCheckState& state, const OutputKey& output,
                                                   const CandidateSelection& selection,
                                                   const ParameterContract& contract) {
  std::vector<std::string_view> slots;
  for (const auto& [name, type_name] : contract) {
    // The views point into the contract's keys, and the order of the contract becomes the index
    // order of the counts.
    if (type_name == "Slot") slots.push_back(name);
  }
  if (slots.empty()) return std::nullopt;
  // The walk gets its own copy of the list, since the names are needed again below to match the
  // counts.
  SlotWalk walk(state, selection, slots);
  I18nResult<SlotCounts> counts = walk.walk_output_slots(output);
  if (!counts) return std::move(counts.error());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Any nonzero count passes, repeats included. For Slots a and b with counts {2, 0}, the error
    // names b.
    if (counts.value()[i] != 0) continue;
    const auto selected = selection.definitions.find(output);
    if (selected == selection.definitions.end()) {
      return internal_graph_error("selection has no definition for " + output_name(output));
    }
    // The location is sought in the root output's catalog and message, even where the path that
    // omits the Slot runs through a referenced message.
    return locate_message_diagnostic(I18nErrorCode::RequiredSlotMissing,
                                     "translation of " + output_name(output) + " omits required Slot $" +
                                         std::string(slots[i]) + " on a reachable path",
                                     state.graph().catalogs.at(selected->second), output.message_id);
  }
  return std::nullopt;
}

}  // namespace velto::i18n
