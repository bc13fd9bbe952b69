/*
 * Checks one catalog source and renders its symbols as a JSON string for an editor. The source is
 * parsed and checked first, then each message passes its declaration checks before its symbols are
 * gathered, and the terms follow. The first error at any stage is returned in place of the
 * document, so a result is never partial.
 */
#include "i18n/catalog/source_analysis.h"

#include <vector>

#include "i18n/catalog/catalog_check.h"
#include "i18n/catalog/param_declarations.h"
#include "i18n/catalog/source_symbols.h"
#include "json/writer.h"

namespace velto::i18n {

I18nResult<std::string> analyze_catalog_source(std::string_view path, std::string_view source) {
  // The editor's catalog record: only path and source matter to the checks.
  CatalogSpec catalog;
  catalog.path = std::string(path);
  catalog.package = "velto-editor";
  catalog.layer = "velto-editor";
  catalog.locale = "en-US";
  catalog.source = std::string(source);
  catalog.precedence = 0;
  catalog.missing_param_type = MissingParamPolicy::Warning;
  auto checked = check_catalog_source_to_walk(catalog);
  if (!checked) return std::move(checked.error());
  const ParsedCatalog& parsed = checked.value();
  fill_definition_ranges(parsed, catalog);

  std::vector<SourceSymbol> definitions;
  std::vector<SourceSymbol> references;
  for (const auto& [id, message] : parsed.messages) {
    auto declared = collect_param_declarations(message, catalog);
    if (!declared) return std::move(declared.error());
    if (auto error = check_unused_params(message, declared.value(), catalog)) return std::move(*error);

    definitions.push_back({"message", id, message.id.name.start(), message.id.name.end()});
    for (const fluent::Attribute& attribute : message.attributes) {
      // The token is qualified but the range covers the attribute name alone: `title` on message
      // `login` gives the token "login.title" with a 5-byte range.
      std::string token = id;
      token += '.';
      token += attribute.id.name.text();
      definitions.push_back({"attribute", std::move(token), attribute.id.name.start(), attribute.id.name.end()});
    }
    // A message may have attributes and no value, so the value is tested first.
    if (message.value) collect_pattern_references(*message.value, references);
    for (const fluent::Attribute& attribute : message.attributes)
      collect_pattern_references(attribute.value, references);
  }
  for (const auto& [id, term] : parsed.terms) {
    std::string token = "-";
    token += id;
    // The hyphen is added to the token only; the range is that of the name. A term's attributes
    // get no definition of their own, though references inside them are collected.
    definitions.push_back({"term", std::move(token), term.id.name.start(), term.id.name.end()});
    collect_pattern_references(term.value, references);
    for (const fluent::Attribute& attribute : term.attributes) collect_pattern_references(attribute.value, references);
  }
  // Messages were gathered before terms, whatever their order in the source; sorting by range
  // restores source order.
  sort_source_symbols(definitions);
  sort_source_symbols(references);

  json::Writer writer(64 + 48 * (definitions.size() + references.size()));
  writer.begin_object();
  writer.key("schema_version");
  writer.u64(1);
  write_source_symbols(writer, "definitions", definitions);
  write_source_symbols(writer, "references", references);
  writer.end_object();
  return writer.take();
}

}  // namespace velto::i18n
