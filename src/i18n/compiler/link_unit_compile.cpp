/*
 * Compiles a request's catalogs for their checks alone, then writes the parses left in the cache
 * as one link unit. The cache carries the data between the steps: the compile fills it, and the
 * layer check and the collecting of catalogs read it by catalog key. That is why the compile has
 * to come first and the same cache must be used throughout. The first step to fail ends the call
 * with its error.
 */
#include "i18n/compiler/link_unit_compile.h"

#include <map>
#include <utility>

#include "crypto/sha256.h"
#include "i18n/artifact/link_unit.h"
#include "i18n/compiler/compile_driver.h"
#include "json/quoted_form.h"

namespace velto::i18n {
namespace {

std::string describe(const CatalogSpec& catalog) {
  std::string out = json::quoted_form(catalog.path);
  out += " (layer ";
  json::append_quoted_form(out, catalog.layer);
  out += ", precedence " + std::to_string(catalog.precedence) + ")";
  return out;
}

}  // namespace

// Walks the catalogs in order and remembers who defined each message first, so the error is placed
// at the later definition and the earlier one becomes a related note. The map's keys are views
// into `catalogs` and the cached parses, so neither may change during the walk.
std::optional<I18nError> check_flattened_layers(const std::vector<CatalogSpec>& catalogs, const CompilerCache& cache) {
  // (locale, message id) -> the catalog that first defined it.
  std::map<std::pair<std::string_view, std::string_view>, std::size_t> first;
  for (std::size_t i = 0; i < catalogs.size(); ++i) {
    const CatalogSpec& catalog = catalogs[i];
    const auto entry = cache.find(catalog_cache_key(catalog));
    if (entry == cache.end() || !entry->second) continue;  // collect_link_catalogs reports it
    for (const auto& [id, message] : entry->second->messages) {
      // emplace leaves an existing entry alone, so on a repeat `at->second` is still the index of
      // the first definer.
      const auto [at, inserted] = first.emplace(std::pair<std::string_view, std::string_view>(catalog.locale, id), i);
      if (inserted) continue;
      const CatalogSpec& earlier = catalogs[at->second];
      std::string text = "a link unit gives all its catalogs one layer and precedence: message ";
      json::append_quoted_form(text, id);
      text += " in locale " + catalog.locale + " is defined by both " + describe(earlier) + " and " +
              describe(catalog) + "; compile them into separate link units";
      I18nError error = I18nError::make(I18nErrorCode::LinkUnitLayer, std::move(text))
                            .with_location(catalog.path, catalog.source, message.id.name.start(), message.id.name.end())
                            .with_message_id(id);
      // The note is an extra: if the earlier definition can't be looked up, the error goes out
      // without it.
      const auto earlier_entry = cache.find(catalog_cache_key(earlier));
      if (earlier_entry != cache.end() && earlier_entry->second) {
        const auto previous = earlier_entry->second->messages.find(id);
        if (previous != earlier_entry->second->messages.end()) {
          const fluent::Identifier& where = previous->second.id;
          const LineColumn place = line_column_at(earlier.source, where.name.start());
          error.with_related(RelatedNote{"other definition is here", earlier.path, where.name.start(), where.name.end(),
                                         place.line, place.column});
        }
      }
      return error;
    }
  }
  return std::nullopt;
}

I18nResult<std::string> compile_link_unit(CompilerCache& cache, CompileRequest request) {
  if (!request.link_units.empty()) {
    return I18nError::make(I18nErrorCode::LinkUnitNested,
                           "a package link unit must be compiled directly from authored catalogs");
  }
  {
    // Only the checks and the cache they fill count: the result is dropped,
    // so its revision is never hashed.
    CompileRequest copy = request;
    // The compile consumes its request, so it gets a copy; the original's catalogs and packages
    // are still needed below.
    I18nResult<CompileResult> compiled = compile_catalog_content(cache, std::move(copy));
    if (!compiled) return std::move(compiled.error());
  }
  // The layer check expects this order, which also decides which of two clashing catalogs counts
  // as the earlier.
  sort_by_cache_key(request.catalogs);
  if (auto error = check_flattened_layers(request.catalogs, cache)) return std::move(*error);
  I18nResult<std::vector<LinkCatalog>> catalogs = collect_link_catalogs(request.catalogs, cache);
  if (!catalogs) return std::move(catalogs.error());
  I18nResult<LinkUnitRecords> records = write_link_unit_records(request.packages, catalogs.value());
  if (!records) return std::move(records.error());
  // The revision is hashed from the records before the unit is written, since the written text
  // takes it as an argument.
  const std::string revision = crypto::sha256_hex(link_unit_revision_input(records.value()));
  return write_link_unit(records.value(), kLinkUnitSchemaVersion, kCompilerVersion, revision);
}

}  // namespace velto::i18n
