#include "i18n/compiler/output_assembly.h"

#include <algorithm>

#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/output_checks.h"

namespace velto::i18n {

std::optional<I18nError> assemble_outputs(const CatalogGraph& graph, const std::vector<OutputKey>& outputs,
                                          std::vector<std::string> active_locales,
                                          const FormatRegistrySpec& registry, CompileResult& result) {
  (void)registry;
  std::sort(active_locales.begin(), active_locales.end());
  active_locales.erase(std::unique(active_locales.begin(), active_locales.end()), active_locales.end());
  GraphCheckState state(graph);
  for (std::string& locale : active_locales) {
    for (const OutputKey& output : outputs) {
      I18nResult<CheckedOutput> checked = check_output(state, locale, output);
      if (!checked) return std::move(checked.error());
      // Lowering the selected definitions and the manifest entry go here.
    }
    result.manifest.emplace(std::move(locale), LocaleManifest{});
  }
  return std::nullopt;
}

}  // namespace velto::i18n
