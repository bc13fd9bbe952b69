/*
 * Lists the public outputs and records which catalog supplies each one's source pattern. For every
 * owned message id it gathers outputs from the owner's source-locale catalogs, removes repeats,
 * then picks the best catalog per output.
 */
#include "i18n/compiler/public_outputs.h"

#include <algorithm>
#include <utility>

#include "i18n/compiler/output_contracts.h"
#include "i18n/compiler/owner_sources.h"

namespace velto::i18n {

std::vector<OutputKey> index_public_outputs(CatalogGraph& graph) {
  std::vector<OutputKey> outputs;
  // Each output's owner-source catalog, found as owner_source_definition
  // finds it: the owner package's catalogs in its source locale that
  // define the output, the last best by precedence.
  std::vector<std::pair<std::size_t, std::size_t>> sources;  // (output, catalog)
  std::vector<std::pair<std::size_t, const fluent::Message*>> candidates;
  for (const auto& [id, owner] : graph.owners) {
    const auto package = graph.packages.find(owner);
    if (package == graph.packages.end()) continue;
    const std::string& source_locale = package->second.source_locale;
    const CatalogGraph::Definitions* defined = graph.definitions_of(id);
    if (defined == nullptr) continue;
    // An index rather than an iterator, because the push_backs below may reallocate the vector.
    const std::size_t first = outputs.size();
    candidates.clear();
    for (std::size_t at = 0; at < defined->catalogs.size() && at < defined->messages.size(); ++at) {
      const std::size_t i = defined->catalogs[at];
      const CheckedCatalog* catalog = graph.catalog(i);
      if (catalog == nullptr || catalog->package != owner || catalog->locale != source_locale) continue;
      const fluent::Message& message = *defined->messages[at];
      if (message.value) outputs.push_back(OutputKey{id, std::nullopt});
      for (const fluent::Attribute& attribute : message.attributes) {
        outputs.push_back(OutputKey{id, std::string(attribute.id.name.text())});
      }
      // Only parsed catalogs can become a source, though outputs are listed without this test.
      if (catalog->parsed) candidates.emplace_back(i, &message);
    }
    const auto begin = outputs.begin() + static_cast<std::ptrdiff_t>(first);
    // Sorts this id's part alone: two catalogs defining the same value and one attribute leave
    // four entries, which shrink to two.
    std::sort(begin, outputs.end());
    outputs.erase(std::unique(begin, outputs.end()), outputs.end());
    for (std::size_t n = first; n < outputs.size(); ++n) {
      std::optional<std::size_t> best;
      for (const auto& [i, message] : candidates) {
        // Winning is decided per output: a catalog that lacks an attribute cannot supply it, even
        // if it supplies the value.
        if (find_output_pattern(*message, outputs[n]) == nullptr) continue;
        if (!best || wins_over(graph.catalogs[i], graph.catalogs[*best])) best = i;
      }
      if (best) sources.emplace_back(n, *best);
    }
  }
  graph.output_sources.reserve(outputs.size());
  // `sources` holds indices, which stay valid while `outputs` grows.
  for (const auto& [n, catalog] : sources) graph.output_sources.emplace(outputs[n], catalog);
  return outputs;
}

}  // namespace velto::i18n
