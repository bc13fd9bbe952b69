#pragma once
// The number and percent parsing methods of a compiled catalog, without
// the Python layer: profile lookup, strict locale parse, the locale's
// symbols, the scan, and the JSON result. Faults of the input are inside
// the JSON; everything else (profile, locale, locale data) is the error.
// What a locale text gives (its symbols, its percent affixes) is learned
// once and kept in a small bounded cache; errors are never cached.

#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::parse {

I18nResult<std::string> parse_number_json(const FormatRegistrySpec& registry, std::string_view locale,
                                          std::string_view profile, std::string_view input);

I18nResult<std::string> parse_percent_json(const FormatRegistrySpec& registry, std::string_view locale,
                                           std::string_view profile, std::string_view input);

// Drops every cached symbol set and percent parser.
void clear_learned_number_input();

}  // namespace velto::i18n::parse
