// A translation may reach public messages that its source does not: each
// one reached must need no parameter beyond the output's own contract, and
// none with another type.
#pragma once

#include <optional>

#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// Over the selected definitions in key order, then each one's contract in
// name order: I18N_TRANSLATION_REFERENCE_ARGUMENT_ADDED or
// I18N_TRANSLATION_REFERENCE_TYPE_CONFLICT, located at the reference's
// message in its selected catalog.
std::optional<I18nError> check_translation_references(GraphCheckState& state, const OutputKey& output,
                                                      const CandidateSelection& selection,
                                                      const ParameterContract& contract);

}  // namespace velto::i18n
