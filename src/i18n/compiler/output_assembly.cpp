#include "i18n/compiler/output_assembly.h"

#include <algorithm>
#include <set>
#include <vector>

#include "i18n/compiler/bundle_assembly.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/output_check_queue.h"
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

std::optional<I18nError> assemble_outputs(CatalogGraph& graph, std::vector<OutputKey> outputs,
                                          std::vector<std::string> active_locales, const FormatRegistrySpec& registry,
                                          CompileResult& result, RevisionHasher* revision) {
  std::sort(active_locales.begin(), active_locales.end());
  active_locales.erase(std::unique(active_locales.begin(), active_locales.end()), active_locales.end());
  // Each source is indexed for lines once, for the checks, the entries and
  // the source maps alike.
  CatalogLineIndexes lines(graph);
  BundleAssembly assembly(graph, &lines);
  {
    // The inferred interfaces go before the texts are joined. The checks
    // run ahead on a thread of their own, with line indexes of their own
    // (an index is for one thread at a time).
    GraphCheckState state(graph);
    // Numbered up front, so that each output's fallback memo is sized once.
    for (const std::string& locale : active_locales) state.locale_number(locale);
    OutputCheckQueue checks(state, outputs, active_locales);
    const QueuedCheck* current = nullptr;
    const BundleAssembly::ContractOf contract_of = [&current](const OutputKey& key) {
      return current->contract_of(key);
    };
    // Entries share equal contracts: an output's contract and interface
    // are one share in every locale, and equal contracts of different
    // outputs are folded into one when the output is first met.
    std::set<SharedMap<ParameterContract>, ContractOrder> contracts;
    std::vector<SharedMap<ParameterContract>> kept_contracts(outputs.size());  // the state's
    std::vector<SharedMap<ParameterContract>> folded_contracts(outputs.size());
    for (std::string& locale : active_locales) {
      std::vector<LocaleManifest::value_type> entries;
      entries.reserve(outputs.size());
      for (std::size_t number = 0; number < outputs.size(); ++number) {
        const OutputKey& output = outputs[number];
        QueuedCheck& check = checks.next();
        if (check.error) return std::move(*check.error);
        current = &check;
        CheckedOutput& checked = check.checked;
        SharedMap<ParameterContract>& contract = folded_contracts[number];
        if (!kept_contracts[number].shares(checked.contract)) {
          kept_contracts[number] = checked.contract;
          contract = *contracts.insert(checked.contract).first;
        }
        I18nResult<ManifestEntry> entry =
            assembly.add_output(number, output, checked.selection, std::move(checked.interface), contract, contract_of);
        if (!entry) return std::move(entry.error());
        entries.emplace_back(output_name(output), std::move(entry.value()));
        ++result.stats.linked_outputs;
      }
      // Outputs come in key order, which is mostly their names' order but
      // not always (`m-x` sorts before `m.a`): inserting the strays one by
      // one would shift the rest each time, so the names are sorted once.
      LocaleManifest manifest;
      manifest.assign(std::move(entries));
      result.manifest.emplace(std::move(locale), std::move(manifest));
    }
  }
  // Handed back with the loop's other leftovers before the texts are
  // joined and the maps resolved.
  std::vector<OutputKey>().swap(outputs);
  release_lookup_indexes(graph);
  return assembly.finish(registry, result, revision);
}

}  // namespace velto::i18n
