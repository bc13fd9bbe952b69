#pragma once
// Formatting of exact decimals by number profile, and the number-input
// symbols that the localized parsers read.

#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/locale/locale_id.h"
#include "i18n/number/number_symbols.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::number {

// In order: profile lookup ("number"), strict locale parse (not
// canonicalized), exact decimal value, the locale's decimal formatter; then
// every typed digit with the typed sign.
I18nResult<std::string> format_number_with_profile(const ProfileMap<NumberProfile>& profiles,
                                                   std::string_view locale_text, std::string_view profile_name,
                                                   std::string_view value_text);

// The decimal formatter's data for a parsed locale; failures name the kind
// label ("number", "percent", ...) and the profile.
I18nResult<DecimalFormatData> build_decimal_format(const locale::LocaleId& locale, std::string_view kind,
                                                   std::string_view profile_name);

// The number parser's symbols: I18N_FORMAT_DATA with "number parser", or
// I18N_NUMBER_PARSE_DATA when no symbols or no digits were loaded.
I18nResult<NumberInputSymbols> build_number_formatter(const locale::LocaleId& locale, std::string_view profile_name);

}  // namespace velto::i18n::number
