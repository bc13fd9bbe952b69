// A graph of catalogs parsed without the catalog checks (so a test can feed
// what those checks would refuse), and a lowering of one pattern in it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "fluent/parser.h"
#include "i18n/compiler/pattern_lowering.h"

namespace velto::i18n::testing {

// Entries other than messages and terms are dropped without an error. For a repeated id
// try_emplace keeps the first definition and ignores later ones.
inline CachedCatalog parse_unchecked(std::string_view source) {
  auto parsed = std::make_shared<ParsedCatalog>();
  fluent::ParseResult result = fluent::parse_ftl_source(fluent::new_shared_source(source));
  parsed->nodes = result.resource.nodes;
  for (fluent::Entry& entry : result.resource.body) {
    if (auto* message = std::get_if<fluent::Message>(&entry)) {
      // The id is copied into a string of its own before the message is moved into the map.
      std::string id(message->id.name.text());
      parsed->messages.try_emplace(std::move(id), std::move(*message));
    } else if (auto* term = std::get_if<fluent::Term>(&entry)) {
      std::string id(term->id.name.text());
      parsed->terms.try_emplace(std::move(id), std::move(*term));
    }
  }
  return parsed;
}

struct LoweringGraph {
  CatalogGraph graph;
  CandidateSelection selection;
  ParameterContract contract;

  // The locale is set before any add, because add stamps the current selection.locale on each
  // catalog.
  explicit LoweringGraph(std::string locale = "en") { selection.locale = std::move(locale); }

  std::size_t add(std::string path, std::string source, std::string package = "app", std::string layer = "base") {
    CheckedCatalog catalog;
    catalog.path = std::move(path);
    catalog.package = std::move(package);
    catalog.layer = std::move(layer);
    catalog.locale = selection.locale;
    catalog.source = std::move(source);
    // Parses catalog.source, since the parameter was moved from on the line above.
    catalog.parsed = parse_unchecked(catalog.source);
    graph.catalogs.push_back(std::move(catalog));
    // The index is what lower and the selection use to name this catalog, so catalogs must not be
    // reordered or removed afterwards.
    return graph.catalogs.size() - 1;
  }

  // Lowers the value of message `id` of catalog `index`, selecting it there.
  I18nResult<LoweredPattern> lower(const std::string& id, std::size_t index = 0) {
    // The key has no attribute, so only message values can be lowered here. `index` must be one
    // that add returned, as it is not checked.
    const OutputKey key{id, std::nullopt};
    selection.definitions.assign(key, index);
    const auto& messages = graph.catalogs[index].parsed->messages;
    const auto found = messages.find(id);
    // An unknown id and a message that has only attributes both end as an InternalGraph error
    // carrying the id, so the optional value is not read while empty.
    if (found == messages.end() || !found->second.value) return I18nError::make(I18nErrorCode::InternalGraph, id);
    return lower_pattern(*found->second.value, LoweringContext{key, index, selection, graph, contract});
  }
};

}  // namespace velto::i18n::testing
