/*
 * Adds a private term and what it reaches to a locale's candidate selection. Message references go
 * to select_locale_candidates, which may pick definitions from other catalogs, while inner terms
 * recurse with the same catalog index. The shared stack follows the current chain and the
 * selection remembers finished work.
 */
#include "i18n/compiler/private_terms.h"

#include "i18n/catalog/locate_message.h"
#include "i18n/catalog/pattern_variables.h"
#include "i18n/compiler/candidate_selection.h"
#include "i18n/compiler/output_contracts.h"
#include "json/quoted_form.h"

namespace velto::i18n {

std::optional<I18nError> resolve_private_term(GraphCheckState& state, std::string_view locale,
                                              std::size_t catalog_index, const std::string& term,
                                              CandidateSelection& selection, ReferenceStack& stack,
                                              std::string_view message_id) {
  ReferenceNode node = TermNode{catalog_index, term};
  // This must come before the lookup in the selection: a term is inserted there before its
  // references are followed, so one still in progress would look finished and its cycle would go
  // unreported.
  if (stack.contains(node)) return reference_cycle_error(node);
  std::pair<std::size_t, std::string> entry{catalog_index, term};
  if (selection.private_terms.contains(entry)) return std::nullopt;
  const CheckedCatalog& catalog = state.graph().catalogs.at(catalog_index);
  const fluent::Pattern* pattern = find_term_pattern(*catalog.parsed, term);
  if (pattern == nullptr) {
    return I18nError::make(I18nErrorCode::CandidateIncomplete, "locale " + std::string(locale) + " layer " +
                                                                   json::shown_name(catalog.layer) +
                                                                   " is missing private term -" + term);
  }
  if (has_pattern_variables(*pattern)) {
    return locate_message_diagnostic(
        I18nErrorCode::UnsupportedTermVariable,
        "private term -" + term + " uses variables; parameterized private terms are not supported yet", catalog,
        message_id);
  }
  // `node` is moved from here, so the selection entry uses its own copy of the term name.
  if (auto error = stack.push(std::move(node))) return error;
  selection.private_terms.insert(std::move(entry));
  for (const OutputKey& reference : message_references(*pattern)) {
    if (auto error = select_locale_candidates(state, locale, reference, selection, stack)) return error;
  }
  for (const std::string& inner : term_references(*pattern)) {
    if (auto error = resolve_private_term(state, locale, catalog_index, inner, selection, stack, message_id)) {
      return error;
    }
  }
  stack.pop();
  return std::nullopt;
}

}  // namespace velto::i18n
