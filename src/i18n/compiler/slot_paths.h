// Slot parameters stand for rich fragments that the runtime splices in at
// markers: a Slot must be a standalone placeable (not nested, not passed to
// a function, not a selector) and every path through a translation's
// selects, following its message references, must emit it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// Per Slot parameter of the contract, in name order: how often every path
// emits it (minimum over variants, sum along a path). Counts saturate, so
// deep diamonds never wrap to a false zero.
using SlotCounts = std::vector<std::uint64_t>;

// Nothing to do without Slot parameters. Else walks the selected graph of
// the output once per key: I18N_SLOT_FUNCTION, I18N_SLOT_NESTED,
// I18N_SLOT_SELECTOR at the offending expression, I18N_REFERENCE_CYCLE,
// then I18N_REQUIRED_SLOT_MISSING "translation of {} omits required Slot
// ${} on a reachable path" for the first Slot some path omits.
std::optional<I18nError> check_required_slot_paths(GraphCheckState& state, const OutputKey& output,
                                                   const CandidateSelection& selection,
                                                   const ParameterContract& contract);

}  // namespace velto::i18n
