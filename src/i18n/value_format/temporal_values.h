#pragma once
// Dates, times and date-times formatted by a named profile of the format
// registry: profile, locale, the fields' ranges, the zone (date-times with a
// zone name), then the formatter of the profile's length.

#include <cstdint>
#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"
#include "i18n/temporal/iso_date.h"

namespace velto::i18n::value_format {

// The checks of the method's fields, in the order year, month, day, hour,
// minute, second, nanosecond. The day's bound is the length of the month.
// The error code is the method's (I18N_DATE_VALUE, I18N_TIME_VALUE or
// I18N_DATETIME_VALUE); the message "The {field} = {value} argument is out
// of range {low}..={high}".
std::optional<I18nError> check_date_fields(I18nErrorCode code, std::int32_t year, std::uint8_t month, std::uint8_t day);
std::optional<I18nError> check_time_fields(I18nErrorCode code, std::uint8_t hour, std::uint8_t minute,
                                           std::uint8_t second, std::uint32_t nanosecond);

I18nResult<std::string> format_date_with_profile(const ProfileMap<DateProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name, std::int32_t year, std::uint8_t month,
                                                 std::uint8_t day);

I18nResult<std::string> format_time_with_profile(const ProfileMap<TimeProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name, std::uint8_t hour, std::uint8_t minute,
                                                 std::uint8_t second, std::uint32_t nanosecond);

// The zone arguments are read only when the profile writes a zone name.
I18nResult<std::string> format_datetime_with_profile(const ProfileMap<DateTimeProfile>& profiles,
                                                     std::string_view locale_text, std::string_view profile_name,
                                                     std::int32_t year, std::uint8_t month, std::uint8_t day,
                                                     std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                                                     std::uint32_t nanosecond, std::string_view time_zone,
                                                     std::int32_t offset_seconds, std::int64_t epoch_seconds);

}  // namespace velto::i18n::value_format
