#pragma once
// Error values of the value formatters: code and message only.

#include <string_view>

#include "decimal/decimal.h"
#include "i18n/error/i18n_error.h"
#include "i18n/locale/locale_id.h"

namespace velto::i18n::number {

// I18N_FORMAT_PROFILE_UNKNOWN: "unknown {kind} format profile {name}".
I18nError unknown_profile_error(std::string_view kind, std::string_view name);

// I18N_FORMAT_LOCALE: "invalid format locale {locale}: {reason}".
I18nError format_locale_error(std::string_view locale_text, locale::LocaleParseError reason);

// I18N_FORMAT_NUMBER_VALUE: "invalid exact decimal {value}: {reason}".
I18nError number_value_error(std::string_view value_text, decimal::ParseError reason);

// I18N_FORMAT_DATA: "could not construct {kind} profile {name}: {failure}".
// Throws std::bad_alloc instead when the failure is the library running out
// of memory.
I18nError wrap_format_data_error(std::string_view kind, std::string_view profile_name, std::string_view failure);

// I18N_TIME_ZONE_OFFSET with the fixed range text.
I18nError time_zone_offset_error();

// The strict locale parse every formatter starts with (not canonicalized).
I18nResult<locale::LocaleId> parse_format_locale(std::string_view locale_text);

// The exact decimal every formatter reads its value with.
I18nResult<decimal::Decimal> parse_format_value(std::string_view value_text);

}  // namespace velto::i18n::number
