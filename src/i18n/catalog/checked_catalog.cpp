/*
 * Builds the text key under which a checked parse is cached, and finds where a message's
 * identifier stands in a checked catalog.
 */
#include "i18n/catalog/checked_catalog.h"

namespace velto::i18n {

std::string catalog_cache_key(const CatalogSpec& catalog) {
  const std::string precedence = std::to_string(catalog.precedence);
  std::string key;
  // The 7 is the two bytes of "v1" plus five NUL separators.
  key.reserve(7 + catalog.package.size() + catalog.layer.size() + precedence.size() + catalog.locale.size() +
              catalog.path.size());
  key.append("v1").push_back('\0');
  key.append(catalog.package).push_back('\0');
  key.append(catalog.layer).push_back('\0');
  key.append(precedence).push_back('\0');
  key.append(catalog.locale).push_back('\0');
  key.append(catalog.path);
  return key;
}

std::optional<ByteRange> CheckedCatalog::message_id_span(std::string_view message_id) const {
  // Recorded ranges win over those of the parse, whose offsets need not fit a linked catalog's
  // blank layout.
  if (const auto known = definition_ranges.find(std::string(message_id)); known != definition_ranges.end()) {
    return known->second;
  }
  if (!parsed) return std::nullopt;
  const auto found = parsed->messages.find(message_id);
  if (found == parsed->messages.end()) return std::nullopt;
  return ByteRange{found->second.id.name.start(), found->second.id.name.end()};
}

}  // namespace velto::i18n
