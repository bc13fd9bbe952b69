/*
 * Decides which catalog speaks for a public message and checks that the graph keeps to that
 * choice. Candidates are narrowed to the owner package and its source locale, then ranked by
 * wins_over; one search asks only that the message exists, the other that the requested value or
 * attribute does too. The two whole-graph checks build on the first search: one demands a source
 * for every owned message, the other compares @param declarations elsewhere with those of the
 * source. check_packages_and_owners runs index_definitions before both, and the searches read the
 * graph through defining_catalogs.
 */
#include "i18n/compiler/owner_sources.h"

#include "i18n/catalog/param_declarations.h"
#include "json/quoted_form.h"

namespace velto::i18n {

// A field decides only when the ones before it are equal: precedence 20 beats 10 whatever the
// layers, and at equal precedence layer "b" beats "a". The `>=` on the path makes the scans below
// keep the later of two full ties.
bool wins_over(const CheckedCatalog& candidate, const CheckedCatalog& current) {
  if (candidate.precedence != current.precedence) return candidate.precedence > current.precedence;
  if (candidate.layer != current.layer) return candidate.layer > current.layer;
  return candidate.path >= current.path;
}

std::optional<std::size_t> find_owner_source_catalog(const CatalogGraph& graph, std::string_view message_id,
                                                     std::string_view package, std::string_view locale) {
  std::optional<std::size_t> best;
  for (const std::size_t i : graph.defining_catalogs(message_id)) {
    const CheckedCatalog* c = graph.catalog(i);
    if (c == nullptr || c->package != package || c->locale != locale) continue;
    if (!best || wins_over(*c, graph.catalogs[*best])) best = i;
  }
  return best;
}

namespace {

// The owner package's spec of a public message, or the error for an id
// that no package owns.
I18nResult<const PackageSpec*> owner_package(const CatalogGraph& graph, std::string_view message_id) {
  const std::string* owner = graph.owner_of(message_id);
  if (owner == nullptr) {
    return I18nError::make(I18nErrorCode::UnknownPublicMessage,
                           "message " + std::string(message_id) + " has no defining package");
  }
  // An unowned id can come from a caller's key, but an owner without a package means a broken
  // graph: take_packages records owners only under a package it has just stored.
  const auto package = graph.packages.find(*owner);
  if (package == graph.packages.end()) {
    return internal_graph_error("owner " + *owner + " of message " + std::string(message_id) +
                                " is not a declared package");
  }
  return &package->second;
}

}  // namespace

I18nResult<std::size_t> owner_source_index(const CatalogGraph& graph, std::string_view message_id) {
  I18nResult<const PackageSpec*> package = owner_package(graph, message_id);
  if (!package) return std::move(package.error());
  const PackageSpec& spec = *package.value();
  const std::optional<std::size_t> index = find_owner_source_catalog(graph, message_id, spec.name, spec.source_locale);
  if (!index) {
    return I18nError::make(I18nErrorCode::OwnerSourceMissing,
                           "owner source is missing message " + std::string(message_id));
  }
  return *index;
}

// Can choose a different catalog from owner_source_index. If the source catalog of precedence 20
// defines only the message's value and the one of precedence 10 has the attribute `title`, a key
// with `title` gets the second, while owner_source_index gives the first.
I18nResult<std::size_t> owner_source_definition(const CatalogGraph& graph, const OutputKey& key) {
  // A recorded source is returned as it is, so an entry in output_sources must name the catalog
  // that the scan below would choose.
  if (const auto known = graph.output_sources.find(key); known != graph.output_sources.end()) return known->second;
  I18nResult<const PackageSpec*> package = owner_package(graph, key.message_id);
  if (!package) return std::move(package.error());
  const PackageSpec& spec = *package.value();
  std::optional<std::size_t> best;
  for (const std::size_t i : graph.defining_catalogs(key.message_id)) {
    // The pattern test comes before the ranking; ranking first would let a higher catalog without
    // this output hide a lower one that has it.
    const CheckedCatalog* c = graph.catalog(i);
    if (c == nullptr || c->package != spec.name || c->locale != spec.source_locale || !c->parsed ||
        find_output_pattern(graph, i, key) == nullptr) {
      continue;
    }
    if (!best || wins_over(*c, graph.catalogs[*best])) best = i;
  }
  if (!best) {
    return I18nError::make(I18nErrorCode::OwnerSourceOutputMissing,
                           "owner source is missing output " + output_name(key));
  }
  return *best;
}

ByteRange definition_span(const ParsedCatalog& parsed, const OutputKey& key) {
  const auto found = parsed.messages.find(key.message_id);
  return found == parsed.messages.end() ? ByteRange{} : definition_span(found->second, key);
}

ByteRange definition_span(const fluent::Message& message, const OutputKey& key) {
  // An attribute the message lacks falls back to the message's own identifier, so the range still
  // points at the definition.
  if (key.attribute) {
    if (const fluent::Attribute* attribute = message.attributes.find(*key.attribute)) {
      return ByteRange{attribute->id.name.start(), attribute->id.name.end()};
    }
  }
  return ByteRange{message.id.name.start(), message.id.name.end()};
}

std::optional<I18nError> check_owner_sources(const CatalogGraph& graph) {
  for (const auto& [id, owner] : graph.owners) {
    const auto package = graph.packages.find(owner);
    if (package == graph.packages.end()) {
      return internal_graph_error("owner " + owner + " of message " + id + " is not a declared package");
    }
    const std::string& locale = package->second.source_locale;
    if (!find_owner_source_catalog(graph, id, owner, locale)) {
      return I18nError::make(I18nErrorCode::OwnerSourceMissing,
                             "owner " + json::shown_name(owner) + " does not define exported message " +
                                 json::shown_name(id) + " in source locale " + locale);
    }
  }
  return std::nullopt;
}

std::optional<I18nError> check_translation_param_declarations(const CatalogGraph& graph) {
  for (std::size_t i = 0; i < graph.catalogs.size(); ++i) {
    const CheckedCatalog& catalog = graph.catalogs[i];
    if (!catalog.parsed) return internal_graph_error("catalog " + catalog.path + " has no parse");
    for (const auto& [id, message] : catalog.parsed->messages) {
      if (!message.comment) continue;
      auto declared = collect_param_declarations(message, catalog);
      if (!declared) return std::move(declared.error());
      // A comment without declarations is allowed in a translation, so the owner source is looked
      // up only once a declaration is found.
      if (declared.value().empty()) continue;
      I18nResult<std::size_t> k = owner_source_index(graph, id);
      if (!k) return std::move(k.error());
      if (k.value() == i) continue;
      const CheckedCatalog* source = graph.catalog(k.value());
      if (source == nullptr || !source->parsed)
        return internal_graph_error("owner source index out of range for " + id);
      const std::string* owner = graph.owner_of(id);
      const auto package = owner == nullptr ? graph.packages.end() : graph.packages.find(*owner);
      if (package == graph.packages.end()) return internal_graph_error("message " + id + " lost its owner");
      const auto source_message = source->parsed->messages.find(id);
      if (source_message == source->parsed->messages.end()) {
        return internal_graph_error("owner source of " + id + " does not define it");
      }
      auto source_declared = collect_param_declarations(source_message->second, *source);
      if (!source_declared) return std::move(source_declared.error());
      // Both conditions are needed. With source locale `en`, another `en` catalog declaring the
      // same names and types passes, but one that changes a type fails, and a `de` catalog fails
      // even when its declarations match.
      if (catalog.locale == package->second.source_locale && declared.value() == source_declared.value()) continue;
      const ByteRange at = definition_span(*catalog.parsed, OutputKey{id, std::nullopt});
      return I18nError::make(I18nErrorCode::TranslationParamDeclaration,
                             "only the defining owner's source message or an exact source-locale override may "
                             "declare @param values for " +
                                 id)
          .with_location(catalog.path, catalog.source, at.start, at.end)
          .with_message_id(id);
    }
  }
  return std::nullopt;
}

}  // namespace velto::i18n
