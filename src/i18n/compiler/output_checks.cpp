/*
 * Chains the per-output checks: inference fills the graph state, shares of the interface and
 * contract are read back from it, and the selected candidate is then checked against the contract.
 */
#include "i18n/compiler/output_checks.h"

#include "i18n/compiler/candidate_selection.h"
#include "i18n/compiler/output_contracts.h"
#include "i18n/compiler/parameter_inference.h"
#include "i18n/compiler/slot_paths.h"
#include "i18n/compiler/translation_references.h"

namespace velto::i18n {

I18nResult<CheckedOutput> check_output(GraphCheckState& state, std::string_view active_locale,
                                       const OutputKey& output) {
  CheckedOutput checked;
  // The returned pointer serves only to detect failure. The call is needed for its effect: the
  // state must keep the interface before shared_interface can hand out a share of it.
  I18nResult<const ParameterInterface*> inferred = infer_known_or_anew(state, output);
  if (!inferred) return std::move(inferred.error());
  const SharedMap<ParameterInterface>* interface = state.shared_interface(output);
  if (interface == nullptr) return internal_graph_error("interface of " + output_name(output) + " is not kept");
  checked.interface = *interface;
  checked.contract = state.shared_contract(output);
  I18nResult<CandidateSelection> selection = select_output_candidate(state, active_locale, output);
  if (!selection) return std::move(selection.error());
  checked.selection = std::move(selection.value());
  if (auto error = check_translation_references(state, output, checked.selection, checked.contract)) {
    return std::move(*error);
  }
  if (auto error = check_required_slot_paths(state, output, checked.selection, checked.contract)) {
    return std::move(*error);
  }
  return checked;
}

}  // namespace velto::i18n
