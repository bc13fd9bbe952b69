/*
 * Builds and queries the index from a message id to its defining catalogs, their parsed messages
 * and the owning package. index_definitions stores catalog indexes and raw pointers into the
 * parses and the owners map, so these must stay in place while the index is used.
 */
#include "i18n/compiler/graph_model.h"

#include <algorithm>

namespace velto::i18n {

std::string output_name(const OutputKey& key) {
  if (!key.attribute) return key.message_id;
  std::string name = key.message_id;
  name.push_back('.');
  name += *key.attribute;
  return name;
}

namespace {

// The most catalogs an id's definitions are sized for up front.
constexpr std::size_t kDefinitionRoom = 8;

}  // namespace

void release_lookup_indexes(CatalogGraph& graph) {
  // Swapping with an empty map gives the memory back, where clear could keep the buckets. owner_of
  // and find_message still answer afterwards, from the ordered maps.
  decltype(graph.definitions)().swap(graph.definitions);
  decltype(graph.output_sources)().swap(graph.output_sources);
}

void index_definitions(CatalogGraph& graph) {
  graph.definitions.clear();
  std::size_t messages = 0;
  for (const CheckedCatalog& catalog : graph.catalogs) messages += catalog.parsed ? catalog.parsed->messages.size() : 0;
  graph.definitions.reserve(messages);
  for (std::size_t i = 0; i < graph.catalogs.size(); ++i) {
    const CachedCatalog& parsed = graph.catalogs[i].parsed;
    if (!parsed) continue;
    for (const auto& entry : parsed->messages) {
      // One lookup whether the id is new or met in an earlier catalog.
      const auto [found, added] = graph.definitions.try_emplace(entry.first);
      if (added) {
        // Sized once for the catalogs still to come (a few locales and
        // layers define most ids), not grown a step per catalog.
        const std::size_t room = std::min<std::size_t>(graph.catalogs.size() - i, kDefinitionRoom);
        found->second.catalogs.reserve(room);
        found->second.messages.reserve(room);
      }
      // Both lists grow together, as message_in pairs them by position.
      found->second.catalogs.push_back(i);
      found->second.messages.push_back(&entry.second);
    }
  }
  for (const auto& [id, owner] : graph.owners) {
    if (const auto found = graph.definitions.find(id); found != graph.definitions.end()) found->second.owner = &owner;
  }
}

const std::string* CatalogGraph::owner_of(std::string_view message_id) const {
  // An indexed id without an owner still falls through to the owners map.
  if (const auto found = definitions.find(message_id); found != definitions.end() && found->second.owner != nullptr) {
    return found->second.owner;
  }
  const auto owner = owners.find(message_id);
  return owner == owners.end() ? nullptr : &owner->second;
}

const fluent::Message* CatalogGraph::find_message(std::size_t index, std::string_view message_id) const {
  // Empty both before the index is built and after its release.
  if (definitions.empty()) {
    const CheckedCatalog* c = catalog(index);
    if (c == nullptr || !c->parsed) return nullptr;
    const auto found = c->parsed->messages.find(message_id);
    return found == c->parsed->messages.end() ? nullptr : &found->second;
  }
  const auto found = definitions.find(message_id);
  if (found == definitions.end()) return nullptr;
  return found->second.message_in(index);
}

I18nError internal_graph_error(std::string message) {
  return I18nError::make(I18nErrorCode::InternalGraph, std::move(message));
}

}  // namespace velto::i18n
