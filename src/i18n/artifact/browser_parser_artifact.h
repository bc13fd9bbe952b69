// The browser parser artifact: for one locale, the number and percent
// data of every number and percent profile of a compiled catalog's
// registry, so that a script reads typed input as parse_number_json and
// parse_percent_json do.
#pragma once

#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/number/number_symbols.h"
#include "i18n/parse/percent_input.h"
#include "i18n/registry/format_registry.h"
#include "json/writer.h"

namespace velto::i18n {

// Ten members: separators, digits, sign affixes, notation, group sizes.
void write_browser_number_parser(json::Writer& out, const number::NumberInputSymbols& symbols, NumberNotation notation);

// I18N_FORMAT_LOCALE for a locale text that does not parse, else the
// first failing number profile's, then percent profile's error.
I18nResult<std::string> build_browser_parser_artifact(const FormatRegistrySpec& registry,
                                                      std::string_view formats_revision, std::string_view locale);

}  // namespace velto::i18n
