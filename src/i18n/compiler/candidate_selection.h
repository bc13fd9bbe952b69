// Which locale serves an output and which catalog supplies each definition
// of it: the first locale of the output's chain (the requested locale, its
// fallbacks depth first, then the owner's source locale) that has a
// definition for the output and for everything it reaches by reference.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/reference_walkers.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// The requested locale, its fallbacks depth first in pre-order without
// repeats, then the owner's source locale unless already there.
// I18N_UNKNOWN_PUBLIC_MESSAGE "unknown message {}" without an owner.
I18nResult<std::vector<std::string>> output_locale_chain(const CatalogGraph& graph, std::string_view requested,
                                                         const OutputKey& output);

// Selects, in `locale` alone, the best catalog for `output` and for every
// output and private term it reaches, into `selection`.
// I18N_CANDIDATE_INCOMPLETE when something reachable has no definition in
// the locale; I18N_REFERENCE_CYCLE; I18N_TRANSLATION_VARIABLE_ADDED when a
// chosen definition uses a variable outside its contract.
std::optional<I18nError> select_locale_candidates(GraphCheckState& state, std::string_view locale,
                                                  const OutputKey& output, CandidateSelection& selection,
                                                  ReferenceStack& stack);

// The selection of the first complete locale of the chain. An incomplete
// locale moves on (the last one's error when all are); any other error is
// final, even when a later locale would be complete.
I18nResult<CandidateSelection> select_output_candidate(GraphCheckState& state, std::string_view requested_locale,
                                                       const OutputKey& output);

}  // namespace velto::i18n
