/*
 * Formats dates, times and date-times by a named profile, with a time zone name where a date-time
 * profile asks for one. The three public formatting methods differ mainly in two lambdas given to
 * format_temporal: one checks the fields, the other renders. temporal_text runs them in a fixed
 * order inside the library guard: profile, locale on a miss, check, build on a miss, render. For a
 * date-time the check also leaves the resolved zone for the renderer. Cached entries are matched
 * by locale text, kind, length and zone form.
 */
#include "i18n/value_format/temporal_values.h"

#include <unicode/tzfmt.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "i18n/icu/icu_memory.h"
#include "i18n/number/format_errors.h"
#include "i18n/number/profile_lookup.h"
#include "i18n/temporal/temporal_formatter.h"
#include "i18n/value_format/formatter_cache.h"
#include "i18n/value_format/time_zones.h"
#include "platform/object_pool.h"

namespace velto::i18n::value_format {

namespace {

// Month 13 gives "The month = 13 argument is out of range 1..=12"; both bounds are allowed values.
[[gnu::cold, gnu::noinline]] I18nError out_of_range(I18nErrorCode code, std::string_view field, std::int64_t value,
                                                    std::int64_t low, std::int64_t high) {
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

// Every call checks every field: the test is inline, the error is not.
[[gnu::always_inline]] inline std::optional<I18nError> check_range(I18nErrorCode code, std::string_view field,
                                                                   std::int64_t value, std::int64_t low,
                                                                   std::int64_t high) {
  if (value >= low && value <= high) [[likely]]
    return std::nullopt;
  return out_of_range(code, field, value, low, high);
}

// The result decides three things later: which cache entry is used, whether a TimeZoneFormat is
// built, and whether the zone arguments are checked at all. A value outside the enumerators counts
// as none.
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

std::optional<I18nError> check_date_fields(I18nErrorCode code, std::int32_t year, std::uint8_t month,
                                           std::uint8_t day) {
  // The month has to pass before the day is tested, as it goes on to iso_days_in_month. The upper
  // bound of the day depends on the year as well: 29 February passes in 2024, while 2023 gives the
  // range 1..=28.
  if (auto e = check_range(code, "year", year, -9999, 9999)) return e;
  if (auto e = check_range(code, "month", month, 1, 12)) return e;
  return check_range(code, "day", day, 1, temporal::iso_days_in_month(year, month));
}

std::optional<I18nError> check_time_fields(I18nErrorCode code, std::uint8_t hour, std::uint8_t minute,
                                           std::uint8_t second, std::uint32_t nanosecond) {
  if (auto e = check_range(code, "Hour", hour, 0, 23)) return e;
  if (auto e = check_range(code, "Minute", minute, 0, 59)) return e;
  // 60 passes, as in a leap second, whatever the hour and minute.
  if (auto e = check_range(code, "Second", second, 0, 60)) return e;
  return check_range(code, "Nanosecond", nanosecond, 0, 999999999);
}

namespace {

// `zones` is null exactly when the entry was built with the form none. The form is in the cache
// key, so a call that needs a zone name never finds an entry without `zones`.
struct TemporalEntry {
  std::unique_ptr<temporal::TemporalFormatter> formatter;
  std::unique_ptr<icu::TimeZoneFormat> zones;  // date-times with a zone name only
};

std::string_view length_tag(ProfileLength length) {
  switch (length) {
    case ProfileLength::Short: return "s";
    case ProfileLength::Medium: return "m";
    case ProfileLength::Long: return "l";
  }
  return "s";
}

// The tags go into the cache key and have to stay distinct: an entry found under the wrong form
// could lack `zones` or be built for a text without a zone name.
std::string_view zone_tag(temporal::ZoneNameForm form) {
  switch (form) {
    case temporal::ZoneNameForm::none: return "";
    case temporal::ZoneNameForm::short_name: return "z";
    case temporal::ZoneNameForm::long_name: return "zzzz";
  }
  return "";
}

// The steps every temporal method shares: profile, locale (unless a formatter
// of this locale text is kept), the method's own checks, then the formatter
// (kept between calls) and its text. Inlined into its guard (below), so
// that the guard adds no call and the method's constants reach the body.
template <class Profile, class Check, class Write>
[[gnu::always_inline]] inline I18nResult<std::string> temporal_text(
    const ProfileMap<Profile>& profiles, std::string_view kind_word, temporal::TemporalKind kind,
    std::string_view locale_text, std::string_view profile_name, Check check, Write write) {
  // The lease must outlast `write`, which works on an entry inside this cache.
  auto cache_lease = platform::shared_pool<FormatterCache<TemporalEntry>>().take();
  FormatterCache<TemporalEntry>& cache = *cache_lease;
  auto profile = number::lookup_format_profile(profiles, kind_word, profile_name);
  if (!profile) return std::move(profile.error());
  ProfileLength length = profile.value()->length;
  temporal::ZoneNameForm form = temporal::ZoneNameForm::none;
  // Date and time profiles keep the form none; `if constexpr` also means that they need no
  // time_zone_name member.
  if constexpr (std::is_same_v<Profile, DateTimeProfile>) form = zone_form(profile.value()->time_zone_name);
  // `kind` itself is not in the key; `kind_word` stands for it, so a word must always be passed
  // with the same kind.
  const CacheKey key("temporal", locale_text, {kind_word, length_tag(length), zone_tag(form)});

  TemporalEntry* entry = cache.find(key);
  // Set only when no entry was found, the same condition under which it is read below. A hit means
  // that this text parsed on an earlier call.
  std::optional<locale::LocaleId> locale;
  if (entry == nullptr) {
    auto parsed = number::parse_format_locale(locale_text);
    if (!parsed) return std::move(parsed.error());
    locale = std::move(parsed.value());
  }
  // Standing between the locale and the build, this makes a bad field win over a formatter failure
  // but not over a bad locale. It runs on a hit too, since a kept formatter says nothing about the
  // fields of this call.
  if (auto e = check(*profile.value(), form)) return std::move(*e);
  if (entry == nullptr) {
    auto made = temporal::TemporalFormatter::build(*locale, kind, length, form);
    if (!made.formatter) return number::wrap_format_data_error(kind_word, profile_name, made.error);
    auto fresh = std::make_unique<TemporalEntry>();
    if (form != temporal::ZoneNameForm::none) {
      UErrorCode status = U_ZERO_ERROR;
      // Reads the locale from the new formatter, so it has to come before the move of
      // `made.formatter` below, which leaves that pointer null.
      fresh->zones.reset(icu::TimeZoneFormat::createInstance(made.formatter->library_locale(), status));
      if (U_FAILURE(status) || !fresh->zones) {
        return number::wrap_format_data_error(kind_word, profile_name,
                                              u_errorName(U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR));
      }
    }
    fresh->formatter = std::move(made.formatter);
    // Inserted once both parts are ready, so a failed build leaves nothing behind in the cache.
    entry = cache.insert(key, std::move(fresh));
  }
  return write(*entry, form);
}

template <class Profile, class Check, class Write>
[[gnu::always_inline]] inline I18nResult<std::string> format_temporal(
    const ProfileMap<Profile>& profiles, std::string_view kind_word, temporal::TemporalKind kind,
    std::string_view locale_text, std::string_view profile_name, Check check, Write write) {
  return icu_memory::use_library([&]() __attribute__((always_inline)) {
    return temporal_text(profiles, kind_word, kind, locale_text, profile_name, check, write);
  });
}

// For a render that gives no text: it comes with no status to name, so a fixed error name is used.
I18nError render_failure(std::string_view kind_word, std::string_view profile_name) {
  return number::wrap_format_data_error(kind_word, profile_name, "U_INTERNAL_PROGRAM_ERROR");
}

}  // namespace

I18nResult<std::string> format_date_with_profile(const ProfileMap<DateProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name, std::int32_t year, std::uint8_t month,
                                                 std::uint8_t day) {
  return format_temporal(
      profiles, "date", temporal::TemporalKind::date, locale_text, profile_name,
      [&](const DateProfile&, temporal::ZoneNameForm) {
        return check_date_fields(I18nErrorCode::DateValue, year, month, day);
      },
      [&](TemporalEntry& entry, temporal::ZoneNameForm) -> I18nResult<std::string> {
        auto text = entry.formatter->format({year, month, day}, {});
        if (!text) return render_failure("date", profile_name);
        return std::move(*text);
      });
}

I18nResult<std::string> format_time_with_profile(const ProfileMap<TimeProfile>& profiles, std::string_view locale_text,
                                                 std::string_view profile_name, std::uint8_t hour, std::uint8_t minute,
                                                 std::uint8_t second, std::uint32_t nanosecond) {
  return format_temporal(
      profiles, "time", temporal::TemporalKind::time, locale_text, profile_name,
      [&](const TimeProfile&, temporal::ZoneNameForm) {
        return check_time_fields(I18nErrorCode::TimeValue, hour, minute, second, nanosecond);
      },
      [&](TemporalEntry& entry, temporal::ZoneNameForm) -> I18nResult<std::string> {
        auto text = entry.formatter->format({}, {hour, minute, second, nanosecond});
        if (!text) return render_failure("time", profile_name);
        return std::move(*text);
      });
}

I18nResult<std::string> format_datetime_with_profile(const ProfileMap<DateTimeProfile>& profiles,
                                                     std::string_view locale_text, std::string_view profile_name,
                                                     std::int32_t year, std::uint8_t month, std::uint8_t day,
                                                     std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                                                     std::uint32_t nanosecond, std::string_view time_zone,
                                                     std::int32_t offset_seconds, std::int64_t epoch_seconds) {
  constexpr I18nErrorCode code = I18nErrorCode::DatetimeValue;
  // Shared by the two lambdas: the check sets it and the renderer reads it within the same call.
  // It stays empty when the profile shows no zone name.
  std::optional<std::string_view> zone;
  return format_temporal(
      profiles, "datetime", temporal::TemporalKind::datetime, locale_text, profile_name,
      [&](const DateTimeProfile&, temporal::ZoneNameForm form) -> std::optional<I18nError> {
        if (auto e = check_date_fields(code, year, month, day)) return e;
        if (auto e = check_time_fields(code, hour, minute, second, nanosecond)) return e;
        // Without a zone name the zone and its offset play no part, so an unknown `time_zone`
        // raises no error here.
        if (form == temporal::ZoneNameForm::none) return std::nullopt;
        zone = find_time_zone(time_zone);
        if (!zone) return unknown_time_zone_error(time_zone);
        if (!valid_zone_offset(offset_seconds)) return number::time_zone_offset_error();
        return std::nullopt;
      },
      [&](TemporalEntry& entry, temporal::ZoneNameForm form) -> I18nResult<std::string> {
        std::string zone_name;
        // A zone is present only if the form is not none, and then the entry has `zones`, so the
        // dereference below holds.
        if (zone) {
          UErrorCode status = U_ZERO_ERROR;
          auto name = zone_display_name(*entry.zones, *zone, offset_seconds, epoch_seconds, form, status);
          if (!name) return number::wrap_format_data_error("datetime", profile_name, library_error(status));
          zone_name = std::move(*name);
        }
        auto text = entry.formatter->format({year, month, day}, {hour, minute, second, nanosecond}, zone_name);
        if (!text) return render_failure("datetime", profile_name);
        return std::move(*text);
      });
}

}  // namespace velto::i18n::value_format
