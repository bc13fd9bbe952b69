#include "i18n/compiler/output_checks.h"

#include "i18n/compiler/candidate_selection.h"
#include "i18n/compiler/output_contracts.h"
#include "i18n/compiler/slot_paths.h"
#include "i18n/compiler/translation_references.h"

namespace velto::i18n {

I18nResult<CheckedOutput> check_output(GraphCheckState& state, std::string_view active_locale,
                                       const OutputKey& output) {
  CheckedOutput checked;
  I18nResult<ParameterInterface> interface = infer_output_interface(state, output);
  if (!interface) return std::move(interface.error());
  checked.interface = std::move(interface.value());
  checked.contract = output_contract(checked.interface);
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
