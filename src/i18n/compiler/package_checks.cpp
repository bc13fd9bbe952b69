#include "i18n/compiler/package_checks.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "i18n/compiler/fallbacks.h"
#include "i18n/compiler/owner_sources.h"
#include "json/quoted_form.h"

namespace velto::i18n {
namespace {

// Package name -> indexes of its catalogs in its source locale.
using SourceCatalogs = std::map<std::string_view, std::vector<std::size_t>>;

SourceCatalogs catalogs_by_package(const CatalogGraph& graph) {
  SourceCatalogs out;
  for (std::size_t i = 0; i < graph.catalogs.size(); ++i) out[graph.catalogs[i].package].push_back(i);
  return out;
}

// The ids defined by the package's catalogs in its source locale, sorted,
// without repeats.
std::vector<std::string_view> source_message_ids(const CatalogGraph& graph, const SourceCatalogs& by_package,
                                                 const PackageSpec& package) {
  std::vector<std::string_view> ids;
  const auto found = by_package.find(package.name);
  if (found == by_package.end()) return ids;
  for (const std::size_t i : found->second) {
    const CheckedCatalog& c = graph.catalogs[i];
    if (c.locale != package.source_locale || !c.parsed) continue;
    for (const auto& entry : c.parsed->messages) ids.push_back(entry.first);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::optional<I18nError> take_packages(const CompileRequest& request, CatalogGraph& graph) {
  const SourceCatalogs by_package = catalogs_by_package(graph);
  for (const PackageSpec& package : request.packages) {
    if (!graph.packages.emplace(package.name, package).second) {
      return I18nError::make(I18nErrorCode::DuplicatePackage,
                             "package " + json::shown_name(package.name) + " is declared more than once");
    }
    if (package.exports.empty()) {
      // The ids come sorted, mostly after every owner so far: placed at the
      // end without a search (a hint that misses costs only the search),
      // and an id owned already keeps its owner.
      for (const std::string_view id : source_message_ids(graph, by_package, package)) {
        graph.owners.emplace_hint(graph.owners.end(), std::string(id), package.name);
      }
      continue;
    }
    for (const std::string& id : package.exports) {
      const auto [at, inserted] = graph.owners.emplace(id, package.name);
      if (inserted) continue;
      // Package names are unique by now: the owner is this package when its
      // own list names the id twice.
      if (at->second == package.name) {
        return I18nError::make(I18nErrorCode::DuplicateOwner, "package " + json::shown_name(package.name) +
                                                                  " exports message " + json::shown_name(id) +
                                                                  " more than once");
      }
      return I18nError::make(I18nErrorCode::DuplicateOwner, "message " + json::shown_name(id) +
                                                                " is exported by both " + json::shown_name(at->second) +
                                                                " and " + json::shown_name(package.name));
    }
  }
  return std::nullopt;
}

std::optional<I18nError> check_known_packages(const CatalogGraph& graph) {
  for (const CheckedCatalog& c : graph.catalogs) {
    if (!graph.packages.contains(c.package)) {
      return I18nError::make(
          I18nErrorCode::UnknownPackage,
          "catalog " + json::shown_name(c.path) + " names unknown package " + json::shown_name(c.package));
    }
  }
  return std::nullopt;
}

// (locale, precedence, layer, message id): one layer output.
struct LayerOutput {
  std::string_view locale;
  std::int32_t precedence;
  std::string_view layer;
  std::string_view id;
  bool operator==(const LayerOutput&) const = default;
};

struct LayerOutputHash {
  std::size_t operator()(const LayerOutput& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.id);
    h = h * 31 + std::hash<std::string_view>{}(k.locale);
    h = h * 31 + std::hash<std::string_view>{}(k.layer);
    return h * 31 + static_cast<std::size_t>(static_cast<std::uint32_t>(k.precedence));
  }
};

std::optional<I18nError> check_layer_outputs(const CatalogGraph& graph) {
  // A catalog's own ids are distinct (its check refuses a repeat), so only
  // the catalogs that share their layer (locale, precedence and layer) with
  // another one can repeat an id; the rest are passed over.
  std::map<std::tuple<std::string_view, std::int32_t, std::string_view>, std::size_t> layer_catalogs;
  for (const CheckedCatalog& c : graph.catalogs) ++layer_catalogs[{c.locale, c.precedence, c.layer}];
  const auto shares_layer = [&layer_catalogs](const CheckedCatalog& c) {
    return layer_catalogs.find({c.locale, c.precedence, c.layer})->second > 1;
  };
  // Layer output -> the catalog that first defined it.
  std::unordered_map<LayerOutput, std::size_t, LayerOutputHash> first;
  std::size_t messages = 0;
  for (const CheckedCatalog& c : graph.catalogs)
    messages += c.parsed && shares_layer(c) ? c.parsed->messages.size() : 0;
  first.reserve(messages);  // sized once, not rehashed over and over as it fills
  for (std::size_t i = 0; i < graph.catalogs.size(); ++i) {
    const CheckedCatalog& c = graph.catalogs[i];
    if (!c.parsed) return internal_graph_error("catalog " + c.path + " has no parse");
    if (!shares_layer(c)) continue;
    for (const auto& [id, message] : c.parsed->messages) {
      const auto [at, inserted] = first.emplace(LayerOutput{c.locale, c.precedence, c.layer, id}, i);
      if (inserted) continue;
      const CheckedCatalog& earlier = graph.catalogs[at->second];
      const auto earlier_message = earlier.parsed->messages.find(id);
      if (earlier_message == earlier.parsed->messages.end())
        return internal_graph_error("layer output " + id + " lost");
      const fluent::Message& previous = earlier_message->second;
      const LineColumn place = line_column_at(earlier.source, previous.id.name.start());
      return I18nError::make(I18nErrorCode::DuplicateLayerOutput,
                             "message " + id + " is defined more than once in locale " + c.locale + ", layer " +
                                 json::shown_name(c.layer) + ", precedence " + std::to_string(c.precedence))
          .with_location(c.path, c.source, message.id.name.start(), message.id.name.end())
          .with_message_id(id)
          .with_related(RelatedNote{"previous definition is here", earlier.path, previous.id.name.start(),
                                    previous.id.name.end(), place.line, place.column});
    }
  }
  return std::nullopt;
}

}  // namespace

I18nResult<CatalogGraph> check_packages_and_owners(const CompileRequest& request,
                                                   std::vector<CheckedCatalog> catalogs) {
  CatalogGraph graph;
  graph.catalogs = std::move(catalogs);
  if (auto error = take_packages(request, graph)) return std::move(*error);
  if (auto error = check_known_packages(graph)) return std::move(*error);
  if (auto error = check_fallback_cycles(request.fallbacks)) return std::move(*error);
  graph.fallbacks = request.fallbacks;
  if (auto error = check_layer_outputs(graph)) return std::move(*error);
  index_definitions(graph);
  if (auto error = check_owner_sources(graph)) return std::move(*error);
  if (auto error = check_translation_param_declarations(graph)) return std::move(*error);
  return graph;
}

}  // namespace velto::i18n
