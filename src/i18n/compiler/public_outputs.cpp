#include "i18n/compiler/public_outputs.h"

#include <set>

namespace velto::i18n {

std::vector<OutputKey> collect_public_outputs(const CatalogGraph& graph) {
  std::set<OutputKey> outputs;
  for (const auto& [id, owner] : graph.owners) {
    const auto package = graph.packages.find(owner);
    if (package == graph.packages.end()) continue;  // the package checks built both maps together
    for (const std::size_t i : graph.defining_catalogs(id)) {
      const CheckedCatalog* catalog = graph.catalog(i);
      if (catalog == nullptr || catalog->package != owner || catalog->locale != package->second.source_locale) {
        continue;
      }
      const fluent::Message& message = catalog->parsed->messages.find(id)->second;
      if (message.value) outputs.insert(OutputKey{id, std::nullopt});
      for (const fluent::Attribute& attribute : message.attributes) {
        outputs.insert(OutputKey{id, std::string(attribute.id.name.text())});
      }
    }
  }
  return {outputs.begin(), outputs.end()};
}

}  // namespace velto::i18n
