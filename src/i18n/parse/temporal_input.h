#pragma once
// The profile side of temporal input: the input-mode check of a date, time
// or date-time profile, the formatter it is read with, and the calendars
// whose dates cannot be read from year, month and day alone.

#include <memory>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/locale/locale_id.h"
#include "i18n/registry/format_registry.h"
#include "i18n/temporal/temporal_formatter.h"

namespace velto::i18n::parse {

// The profile, when the registry holds it and it declares `required`
// input. I18N_FORMAT_PROFILE_UNKNOWN; I18N_DATE_INPUT_MODE,
// I18N_TIME_INPUT_MODE, I18N_DATETIME_INPUT_MODE without an input;
// I18N_DATE_INPUT_MODE or I18N_TEMPORAL_INPUT_MODE for the other mode.
I18nResult<const DateProfile*> date_input_mode(const ProfileMap<DateProfile>& profiles, std::string_view name,
                                               TemporalInputMode required);
I18nResult<const TimeProfile*> time_input_mode(const ProfileMap<TimeProfile>& profiles, std::string_view name,
                                               TemporalInputMode required);
I18nResult<const DateTimeProfile*> datetime_input_mode(const ProfileMap<DateTimeProfile>& profiles,
                                                       std::string_view name, TemporalInputMode required);

using TemporalParser = std::unique_ptr<temporal::TemporalFormatter>;

// The formatter of the profile's length with the locale's calendar;
// I18N_FORMAT_DATA "could not construct date parser profile {name}: {why}"
// (time parser, datetime parser).
I18nResult<TemporalParser> build_date_parser(const locale::LocaleId& locale, ProfileLength length,
                                             std::string_view profile_name);
I18nResult<TemporalParser> build_time_parser(const locale::LocaleId& locale, ProfileLength length,
                                             std::string_view profile_name);
I18nResult<TemporalParser> build_datetime_parser(const locale::LocaleId& locale, ProfileLength length,
                                                 std::string_view profile_name);

// Refuses the calendars that need an era or leap month to name a date:
// I18N_DATE_INPUT_CALENDAR "date profile {name} needs explicit era or
// leap-month fields for calendar {Calendar}".
std::optional<I18nError> check_input_calendar(const temporal::TemporalFormatter& parser, std::string_view profile_name);

}  // namespace velto::i18n::parse
