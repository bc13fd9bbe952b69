#include "i18n/compiler/output_assembly.h"

#include <algorithm>
#include <set>

#include "i18n/compiler/bundle_assembly.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/output_checks.h"
#include "i18n/compiler/output_contracts.h"

namespace velto::i18n {
namespace {

// Contracts by content: most outputs of a catalog take the same few.
struct ContractOrder {
  using is_transparent = void;
  static const ParameterContract& map_of(const SharedMap<ParameterContract>& shared) { return shared.get(); }
  static const ParameterContract& map_of(const ParameterContract& map) { return map; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return map_of(a) < map_of(b);
  }
};

}  // namespace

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
    // Entries share equal contracts, and an output's interface with its
    // entry in the locale before (outputs come in one order every time).
    std::set<SharedMap<ParameterContract>, ContractOrder> contracts;
    std::vector<SharedMap<ParameterInterface>> interfaces(outputs.size());
    SharedStringPool texts;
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
        ManifestEntry& made = entry.value();
        for (SharedString* text : {&made.owner, &made.owner_source_locale, &made.definition_path, &made.bundle_locale,
                                   &made.internal_id, &made.selected_layer, &made.selected_path}) {
          *text = texts.share(*text);
        }
        made.contract = *contracts.insert(std::move(made.contract)).first;
        if (interfaces[number] == made.interface) {
          made.interface = interfaces[number];
        } else {
          interfaces[number] = made.interface;
        }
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
