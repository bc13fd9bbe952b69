#include "i18n/value_format/temporal_values.h"

#include <optional>

#include "i18n/number/format_errors.h"
#include "i18n/number/profile_lookup.h"
#include "i18n/temporal/temporal_formatter.h"
#include "i18n/value_format/time_zones.h"

namespace velto::i18n::value_format {

namespace {

std::optional<I18nError> check_range(std::string_view code, std::string_view field, std::int64_t value,
                                     std::int64_t low, std::int64_t high) {
  if (value >= low && value <= high) return std::nullopt;
  std::string message = "The ";
  message += field;
  message += " = ";
  message += std::to_string(value);
  message += " argument is out of range ";
  message += std::to_string(low);
  message += "..=";
  message += std::to_string(high);
  return I18nError::make(code, std::move(message));
}

temporal::ZoneNameForm zone_form(TimeZoneNameStyle style) {
  switch (style) {
    case TimeZoneNameStyle::None: return temporal::ZoneNameForm::none;
    case TimeZoneNameStyle::Short: return temporal::ZoneNameForm::short_name;
    case TimeZoneNameStyle::Long: return temporal::ZoneNameForm::long_name;
  }
  return temporal::ZoneNameForm::none;
}

std::string library_error(UErrorCode status) { return u_errorName(status); }

}  // namespace

std::optional<I18nError> check_date_fields(std::string_view code, std::int32_t year, std::uint8_t month,
                                           std::uint8_t day) {
  if (auto e = check_range(code, "year", year, -9999, 9999)) return e;
  if (auto e = check_range(code, "month", month, 1, 12)) return e;
  return check_range(code, "day", day, 1, temporal::iso_days_in_month(year, month));
}

std::optional<I18nError> check_time_fields(std::string_view code, std::uint8_t hour, std::uint8_t minute,
                                           std::uint8_t second, std::uint32_t nanosecond) {
  if (auto e = check_range(code, "Hour", hour, 0, 23)) return e;
  if (auto e = check_range(code, "Minute", minute, 0, 59)) return e;
  if (auto e = check_range(code, "Second", second, 0, 60)) return e;
  return check_range(code, "Nanosecond", nanosecond, 0, 999999999);
}

I18nResult<std::string> format_date_with_profile(const ProfileMap<DateProfile>& profiles,
                                                 std::string_view locale_text, std::string_view profile_name,
                                                 std::int32_t year, std::uint8_t month, std::uint8_t day) {
  auto profile = number::lookup_format_profile(profiles, "date", profile_name);
  if (!profile) return std::move(profile.error());
  auto locale = number::parse_format_locale(locale_text);
  if (!locale) return std::move(locale.error());
  if (auto e = check_date_fields("I18N_DATE_VALUE", year, month, day)) return std::move(*e);
  auto made = temporal::TemporalFormatter::build(locale.value(), temporal::TemporalKind::date,
                                                 profile.value()->length);
  if (!made.formatter) return number::wrap_format_data_error("date", profile_name, made.error);
  auto text = made.formatter->format({year, month, day}, {});
  if (!text) return number::wrap_format_data_error("date", profile_name, "U_INTERNAL_PROGRAM_ERROR");
  return std::move(*text);
}

I18nResult<std::string> format_time_with_profile(const ProfileMap<TimeProfile>& profiles,
                                                 std::string_view locale_text, std::string_view profile_name,
                                                 std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                                                 std::uint32_t nanosecond) {
  auto profile = number::lookup_format_profile(profiles, "time", profile_name);
  if (!profile) return std::move(profile.error());
  auto locale = number::parse_format_locale(locale_text);
  if (!locale) return std::move(locale.error());
  if (auto e = check_time_fields("I18N_TIME_VALUE", hour, minute, second, nanosecond)) return std::move(*e);
  auto made = temporal::TemporalFormatter::build(locale.value(), temporal::TemporalKind::time,
                                                 profile.value()->length);
  if (!made.formatter) return number::wrap_format_data_error("time", profile_name, made.error);
  auto text = made.formatter->format({}, {hour, minute, second, nanosecond});
  if (!text) return number::wrap_format_data_error("time", profile_name, "U_INTERNAL_PROGRAM_ERROR");
  return std::move(*text);
}

I18nResult<std::string> format_datetime_with_profile(const ProfileMap<DateTimeProfile>& profiles,
                                                     std::string_view locale_text, std::string_view profile_name,
                                                     std::int32_t year, std::uint8_t month, std::uint8_t day,
                                                     std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                                                     std::uint32_t nanosecond, std::string_view time_zone,
                                                     std::int32_t offset_seconds, std::int64_t epoch_seconds) {
  auto profile = number::lookup_format_profile(profiles, "datetime", profile_name);
  if (!profile) return std::move(profile.error());
  auto locale = number::parse_format_locale(locale_text);
  if (!locale) return std::move(locale.error());
  constexpr std::string_view code = "I18N_DATETIME_VALUE";
  if (auto e = check_date_fields(code, year, month, day)) return std::move(*e);
  if (auto e = check_time_fields(code, hour, minute, second, nanosecond)) return std::move(*e);

  const auto form = zone_form(profile.value()->time_zone_name);
  std::optional<std::string_view> zone;
  if (form != temporal::ZoneNameForm::none) {
    zone = find_time_zone(time_zone);
    if (!zone) return unknown_time_zone_error(time_zone);
    if (!valid_zone_offset(offset_seconds)) return number::time_zone_offset_error();
  }

  auto made = temporal::TemporalFormatter::build(locale.value(), temporal::TemporalKind::datetime,
                                                 profile.value()->length, form);
  if (!made.formatter) return number::wrap_format_data_error("datetime", profile_name, made.error);
  std::string zone_name;
  if (zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto name = zone_display_name(made.formatter->library_locale(), *zone, offset_seconds, epoch_seconds, form,
                                  status);
    if (!name) return number::wrap_format_data_error("datetime", profile_name, library_error(status));
    zone_name = std::move(*name);
  }
  auto text = made.formatter->format({year, month, day}, {hour, minute, second, nanosecond}, zone_name);
  if (!text) return number::wrap_format_data_error("datetime", profile_name, "U_INTERNAL_PROGRAM_ERROR");
  return std::move(*text);
}

}  // namespace velto::i18n::value_format
