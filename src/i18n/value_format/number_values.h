#pragma once
// Percentages, currency amounts, relative days and unit values formatted by
// a named profile of the format registry. Every value is an exact decimal
// read from text; the digits are written by our own renderer, so typed
// zeros stay and nothing passes through binary floating point.
//
// Built formatters are kept between calls by locale text and settings
// (formatter_cache.h); the checks and their order are those of a fresh call.

#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::value_format {

// number::format_number_with_profile, with the locale's decimal formatter
// kept: profile, locale, value, then every typed digit with the typed sign.
I18nResult<std::string> format_number_value(const ProfileMap<NumberProfile>& profiles, std::string_view locale_text,
                                            std::string_view profile_name, std::string_view value_text);

// The value is a ratio: 0.125 gives 12.5%. Profile, locale, the number
// parser's symbols (for the numbering system), value, scaling, the percent
// pattern, then U+066A for the arab and arabext systems.
I18nResult<std::string> format_percent_with_profile(const ProfileMap<PercentProfile>& profiles,
                                                    std::string_view locale_text, std::string_view profile_name,
                                                    std::string_view value_text);

// Profile, the code's form (three ASCII capitals), locale, value, the
// currency's fraction digits, rounding half away from zero to exactly that
// many digits, then the locale's currency pattern and symbol.
I18nResult<std::string> format_currency_with_profile(const ProfileMap<EmptyProfile>& profiles,
                                                     std::string_view locale_text, std::string_view profile_name,
                                                     std::string_view value_text, std::string_view currency);

// Days from now: negative values (-0 too) take the past patterns, others
// the future ones; the number is always written, never "tomorrow".
I18nResult<std::string> format_relative_time_with_profile(const ProfileMap<RelativeTimeProfile>& profiles,
                                                          std::string_view locale_text, std::string_view profile_name,
                                                          std::string_view value_text, std::string_view unit);

// The unit's pattern at the profile's width for the plural category of the
// value, with the value (sign included) in its placeholder.
I18nResult<std::string> format_unit_with_profile(const ProfileMap<UnitProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name, std::string_view value_text,
                                                 std::string_view unit);

}  // namespace velto::i18n::value_format
