/*
 * Walks the definitions a translation selected, infers each one's parameter interface through the
 * shared check state and looks every parameter up in the output's contract, ending at the first
 * failure.
 */
#include "i18n/compiler/translation_references.h"

#include "i18n/catalog/locate_message.h"
#include "i18n/compiler/parameter_inference.h"

namespace velto::i18n {

// The comparison runs one way: a contract of $a and $b accepts a reference that needs only $a. An
// inference error is returned unchanged, before any comparison.
std::optional<I18nError> check_translation_references(GraphCheckState& state, const OutputKey& output,
                                                      const CandidateSelection& selection,
                                                      const ParameterContract& contract) {
  // `index` serves only to find the catalog in which a mismatch is located.
  for (const auto& [reference, index] : selection.definitions) {
    I18nResult<const ParameterInterface*> interface = infer_known_or_anew(state, reference);
    if (!interface) return std::move(interface.error());
    for (const auto& [name, metadata] : *interface.value()) {
      const auto declared = contract.find(name);
      if (declared != contract.end() && declared->second == metadata.type_name) continue;
      const CheckedCatalog& catalog = state.graph().catalogs.at(index);
      if (declared == contract.end()) {
        return locate_message_diagnostic(I18nErrorCode::TranslationReferenceArgumentAdded,
                                         "translation graph for " + output_name(output) + " introduces $" + name +
                                             " through public reference " + output_name(reference),
                                         catalog, reference.message_id);
      }
      // `declared` is safe to dereference here, since the missing case has returned above and an
      // equal type has continued.
      return locate_message_diagnostic(I18nErrorCode::TranslationReferenceTypeConflict,
                                       "translation graph for " + output_name(output) + " needs $" + name + " as " +
                                           metadata.type_name + ", but its source interface declares " +
                                           declared->second,
                                       catalog, reference.message_id);
    }
  }
  // Also reached when nothing was selected or no reference takes parameters.
  return std::nullopt;
}

}  // namespace velto::i18n
