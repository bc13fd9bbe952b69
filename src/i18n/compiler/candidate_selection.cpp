#include "i18n/compiler/candidate_selection.h"

#include <algorithm>

#include "i18n/catalog/pattern_walk.h"
#include "i18n/compiler/fallbacks.h"
#include "i18n/compiler/output_contracts.h"
#include "i18n/compiler/owner_sources.h"
#include "i18n/compiler/parameter_inference.h"
#include "i18n/compiler/private_terms.h"
#include "json/quoted_form.h"

namespace velto::i18n {

namespace {

// The byte-wise least variable of the pattern that the interface lacks:
// the first of its sorted variables outside it.
std::optional<std::string_view> first_variable_outside(const fluent::Pattern& pattern,
                                                       const ParameterInterface& interface) {
  std::optional<std::string_view> least;
  walk_inline_expressions(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* variable = std::get_if<fluent::VariableReference>(&expression.value)) {
      const std::string_view name = variable->id.name.text();
      if ((!least || name < *least) && !interface.contains(name)) least = name;
    }
    return true;
  });
  return least;
}

// The source locale of the output's owner package.
I18nResult<const std::string*> owner_source_locale(const CatalogGraph& graph, const OutputKey& output) {
  const std::string* owner = graph.owner_of(output.message_id);
  if (owner == nullptr) {
    return I18nError::make(I18nErrorCode::UnknownPublicMessage,
                           "unknown message " + json::shown_name(output.message_id));
  }
  const auto package = graph.packages.find(*owner);
  if (package == graph.packages.end()) {
    return internal_graph_error("owner " + *owner + " of message " + output.message_id + " is not a declared package");
  }
  return &package->second.source_locale;
}

}  // namespace

I18nResult<std::vector<std::string>> output_locale_chain(const CatalogGraph& graph, std::string_view requested,
                                                         const OutputKey& output) {
  I18nResult<const std::string*> owner_locale = owner_source_locale(graph, output);
  if (!owner_locale) return std::move(owner_locale.error());
  const std::string& source = *owner_locale.value();
  std::vector<std::string> chain{std::string(requested)};
  expand_fallbacks(graph.fallbacks, requested, chain);
  if (std::find(chain.begin(), chain.end(), source) == chain.end()) chain.push_back(source);
  return chain;
}

std::optional<I18nError> select_locale_candidates(GraphCheckState& state, std::string_view locale,
                                                  const OutputKey& output, CandidateSelection& selection,
                                                  ReferenceStack& stack) {
  // An output is selected right after it is pushed, before its references
  // are followed: one that is not selected yet cannot be on the stack.
  if (selection.definitions.contains(output)) {
    if (stack.contains(ReferenceNode(output))) return reference_cycle_error(output);
    return std::nullopt;
  }

  const CatalogGraph& graph = state.graph();
  std::optional<std::size_t> chosen;
  const fluent::Pattern* pattern = nullptr;
  const CatalogGraph::Definitions* defined = state.definitions_of(output);
  const std::size_t defining = defined == nullptr ? 0 : std::min(defined->catalogs.size(), defined->messages.size());
  for (std::size_t at = 0; at < defining; ++at) {
    const std::size_t i = defined->catalogs[at];
    const CheckedCatalog& candidate = graph.catalogs.at(i);
    if (candidate.locale != locale) continue;
    const fluent::Pattern* found = find_output_pattern(*defined->messages[at], output);
    if (found == nullptr) continue;
    if (!chosen || wins_over(candidate, graph.catalogs[*chosen])) {
      chosen = i;
      pattern = found;
    }
  }
  if (!chosen) {
    return I18nError::make(I18nErrorCode::CandidateIncomplete,
                           "locale " + std::string(locale) + " is missing " + output_name(output));
  }
  if (auto error = stack.push(output)) return error;

  // The contract comes from the owner's source, with a stack of its own.
  I18nResult<const ParameterInterface*> contract = infer_known_or_anew(state, output);
  if (!contract) return std::move(contract.error());
  const CheckedCatalog& catalog = graph.catalogs[*chosen];
  // The owner's source pattern has every variable in its interface: only
  // a translation's pattern is walked for one outside it.
  const bool source_pattern = state.is_interface_source(output, *chosen);
  if (const std::optional<std::string_view> added =
          source_pattern ? std::nullopt : first_variable_outside(*pattern, *contract.value())) {
    const std::string name(*added);
    const ByteRange at = find_variable_use(*pattern, name).value_or(definition_span(*catalog.parsed, output));
    return I18nError::make(I18nErrorCode::TranslationVariableAdded,
                           "translation of " + output_name(output) + " introduces undeclared variable $" + name)
        .with_location(catalog.path, catalog.source, at.start, at.end)
        .with_message_id(output.message_id);
  }
  selection.definitions.emplace(output, *chosen);
  for (const OutputKey& reference : message_references(*pattern)) {
    if (auto error = select_locale_candidates(state, locale, reference, selection, stack)) return error;
  }
  for (const std::string& term : term_references(*pattern)) {
    if (auto error = resolve_private_term(state, locale, *chosen, term, selection, stack, output.message_id)) {
      return error;
    }
  }
  stack.pop();
  return std::nullopt;
}

namespace {

// One locale's search for the output, from empty.
I18nResult<CandidateSelection> search_locale(GraphCheckState& state, const std::string& locale,
                                             const OutputKey& output) {
  CandidateSelection selection;
  selection.locale = locale;
  ReusedStack stack(state);
  if (auto error = select_locale_candidates(state, locale, output, selection, stack.get())) return std::move(*error);
  return selection;
}

bool incomplete(const I18nResult<CandidateSelection>& result) {
  return !result.ok() && result.error().code == i18n_error_code(I18nErrorCode::CandidateIncomplete);
}

// Sized for every locale known so far at once: an output's memo then
// grows once, not once per locale.
std::int32_t& memo_slot(const GraphCheckState& state, std::vector<std::int32_t>& memo, std::int32_t locale) {
  const auto at = static_cast<std::size_t>(locale);
  if (at >= memo.size()) memo.resize(std::max(at + 1, state.locale_count()), GraphCheckState::kUnknown);
  return memo[at];
}

}  // namespace

I18nResult<CandidateSelection> select_output_candidate(GraphCheckState& state, std::string_view requested_locale,
                                                       const OutputKey& output) {
  const CatalogGraph& graph = state.graph();
  const std::string*& known_locale = state.owner_source_locale(output);
  if (known_locale == nullptr) {
    I18nResult<const std::string*> owner_locale = owner_source_locale(graph, output);
    if (!owner_locale) return std::move(owner_locale.error());
    known_locale = owner_locale.value();
  }
  const std::string& source_locale = *known_locale;

  // The fallback walk, depth first in pre-order, stopping at the first
  // locale whose search is not incomplete. A locale met again (or known to
  // lead nowhere) adds nothing, as in the chain without repeats.
  std::vector<std::int32_t>& memo = state.first_complete(output);
  struct Frame {
    std::int32_t locale;
    const std::vector<std::string>* fallbacks;
    std::size_t next = 0;
  };
  std::vector<Frame> path;
  std::int32_t found = GraphCheckState::kNoLocale;
  std::optional<I18nResult<CandidateSelection>> found_result;  // when searched in this call
  const auto enter = [&](std::int32_t locale) {
    const std::int32_t known = memo_slot(state, memo, locale);
    if (known == GraphCheckState::kNoLocale) return;
    if (known >= 0) {
      found = known;
      return;
    }
    const std::string& text = state.locale_text(locale);
    I18nResult<CandidateSelection> result = search_locale(state, text, output);
    if (!incomplete(result)) {
      found = locale;
      found_result = std::move(result);
      return;
    }
    const auto fallbacks = graph.fallbacks.find(text);
    path.push_back(Frame{locale, fallbacks == graph.fallbacks.end() ? nullptr : &fallbacks->second});
  };
  enter(state.locale_number(requested_locale));
  while (found < 0 && !path.empty()) {
    Frame& top = path.back();
    if (top.fallbacks == nullptr || top.next >= top.fallbacks->size()) {
      memo_slot(state, memo, top.locale) = GraphCheckState::kNoLocale;
      path.pop_back();
      continue;
    }
    enter(state.locale_number((*top.fallbacks)[top.next++]));
  }
  if (found >= 0) {
    for (const Frame& frame : path) memo_slot(state, memo, frame.locale) = found;
    memo_slot(state, memo, found) = found;
    if (found_result) return std::move(*found_result);
    return search_locale(state, state.locale_text(found), output);
  }

  // Every fallback is incomplete. Unless the owner's source locale was
  // among them it comes last; if it is incomplete too, the error is that
  // of the last locale of the chain, which is built only now.
  const std::int32_t source = state.locale_number(source_locale);
  std::optional<I18nResult<CandidateSelection>> source_result;
  if (memo_slot(state, memo, source) == GraphCheckState::kUnknown || memo_slot(state, memo, source) == source) {
    source_result = search_locale(state, source_locale, output);
    if (!incomplete(*source_result)) {
      memo_slot(state, memo, source) = source;
      return std::move(*source_result);
    }
  }
  I18nResult<std::vector<std::string>> chain = output_locale_chain(graph, requested_locale, output);
  if (!chain) return std::move(chain.error());
  if (chain.value().back() == source_locale && source_result) return std::move(*source_result);
  return search_locale(state, chain.value().back(), output);
}

}  // namespace velto::i18n
