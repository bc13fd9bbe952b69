// Terms are private to their catalog: a reference means the term of the
// catalog whose definition holds it, never one chosen across catalogs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/reference_walkers.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// Adds (catalog, term) to the selection and selects what the term's value
// references. I18N_CANDIDATE_INCOMPLETE "locale {} layer {} is missing
// private term -{}" when the catalog lacks it, I18N_UNSUPPORTED_TERM_VARIABLE
// at message `message_id` (whose selection led here) for a term with
// variables, I18N_REFERENCE_CYCLE.
std::optional<I18nError> resolve_private_term(GraphCheckState& state, std::string_view locale, std::size_t catalog,
                                              const std::string& term, CandidateSelection& selection,
                                              ReferenceStack& stack, std::string_view message_id);

}  // namespace velto::i18n
