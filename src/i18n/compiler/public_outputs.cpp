#include "i18n/compiler/public_outputs.h"

#include <algorithm>

namespace velto::i18n {

std::vector<OutputKey> collect_public_outputs(const CatalogGraph& graph) {
  // Owners come in ascending id order, so sorting each id's own outputs
  // keeps the whole list in order.
  std::vector<OutputKey> outputs;
  for (const auto& [id, owner] : graph.owners) {
    const auto package = graph.packages.find(owner);
    if (package == graph.packages.end()) continue;  // the package checks built both maps together
    const std::size_t first = outputs.size();
    for (const std::size_t i : graph.defining_catalogs(id)) {
      const CheckedCatalog* catalog = graph.catalog(i);
      if (catalog == nullptr || catalog->package != owner || catalog->locale != package->second.source_locale) {
        continue;
      }
      const auto found = catalog->parsed->messages.find(id);
      if (found == catalog->parsed->messages.end()) continue;  // the index holds only defining catalogs
      const fluent::Message& message = found->second;
      if (message.value) outputs.push_back(OutputKey{id, std::nullopt});
      for (const fluent::Attribute& attribute : message.attributes) {
        outputs.push_back(OutputKey{id, std::string(attribute.id.name.text())});
      }
    }
    const auto begin = outputs.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(begin, outputs.end());
    outputs.erase(std::unique(begin, outputs.end()), outputs.end());
  }
  return outputs;
}

}  // namespace velto::i18n
