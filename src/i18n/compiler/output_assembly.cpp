#include "i18n/compiler/output_assembly.h"

#include <algorithm>

#include "i18n/compiler/bundle_assembly.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/output_checks.h"
#include "i18n/compiler/output_contracts.h"

namespace velto::i18n {

std::optional<I18nError> assemble_outputs(const CatalogGraph& graph, const std::vector<OutputKey>& outputs,
                                          std::vector<std::string> active_locales,
                                          const FormatRegistrySpec& registry, CompileResult& result) {
  std::sort(active_locales.begin(), active_locales.end());
  active_locales.erase(std::unique(active_locales.begin(), active_locales.end()), active_locales.end());
  BundleAssembly assembly(graph);
  {
    // The inferred interfaces and indexes go before the texts are joined.
    GraphCheckState state(graph);
    const BundleAssembly::ContractOf contract_of = [&state](const OutputKey& key) {
      return infer_output_contract(state, key);
    };
    for (std::string& locale : active_locales) {
      LocaleManifest manifest;
      for (std::size_t number = 0; number < outputs.size(); ++number) {
        const OutputKey& output = outputs[number];
        state.focus(number, output);
        I18nResult<CheckedOutput> checked = check_output(state, locale, output);
        if (!checked) return std::move(checked.error());
        I18nResult<ManifestEntry> entry =
            assembly.add_output(number, output, checked.value().selection, std::move(checked.value().interface),
                                std::move(checked.value().contract), contract_of);
        if (!entry) return std::move(entry.error());
        // Outputs come in key order, which their names mostly share: a
      // hint at the end saves the search (a wrong one costs only that).
      manifest.emplace_hint(manifest.end(), output_name(output), std::move(entry.value()));
        ++result.stats.linked_outputs;
      }
      result.manifest.emplace(std::move(locale), std::move(manifest));
    }
  }
  return assembly.finish(registry, result);
}

}  // namespace velto::i18n
