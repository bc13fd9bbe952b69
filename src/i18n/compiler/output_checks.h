// Everything the output loop needs to know about one output in one active
// locale before lowering it: its interface and contract (from the owner's
// source) and its candidate selection, checked for translation references
// and Slot placement. One GraphCheckState serves the whole compile; pass
// the same one to infer_output_contract (output_contracts.h) for the
// contract of each selected definition.
#pragma once

#include <string_view>

#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// The interface and contract are shares of the ones the state keeps for
// the output, the same in every locale.
struct CheckedOutput {
  SharedMap<ParameterInterface> interface;
  SharedMap<ParameterContract> contract;
  CandidateSelection selection;  // its locale is the bundle locale
};

// In this order, the first error ending it: interface and contract,
// selection along the locale chain, translation references, Slot paths.
I18nResult<CheckedOutput> check_output(GraphCheckState& state, std::string_view active_locale, const OutputKey& output);

}  // namespace velto::i18n
