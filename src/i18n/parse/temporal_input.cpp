/*
 * Prepares what temporal input needs before any text is read: a profile that declares the required
 * input mode, a formatter for its locale and length, and a check that year, month and day are
 * enough to name a date in its calendar. One template and one builder do the work for date, time
 * and date-time, and the public functions supply the words and codes that differ. Failures come
 * back as I18nError values with a message that names the profile.
 */
#include "i18n/parse/temporal_input.h"

#include "i18n/number/format_errors.h"
#include "i18n/number/profile_lookup.h"
#include "json/quoted_form.h"

namespace velto::i18n::parse {

namespace {

// Codes and kind word of one temporal kind's mode errors.
struct ModeErrors {
  // Used twice: as the kind given to the profile lookup and as the first word of the message.
  std::string_view kind;
  // Chosen when the profile has no input at all.
  I18nErrorCode no_input_code;
  // Chosen when the profile declares an input, but of another mode than required.
  I18nErrorCode other_mode_code;
};

// Dates use the same code for both faults; time and date-time share one code for the wrong mode
// and have their own for a missing input.
constexpr ModeErrors kDateModes{"date", I18nErrorCode::DateInputMode, I18nErrorCode::DateInputMode};
constexpr ModeErrors kTimeModes{"time", I18nErrorCode::TimeInputMode, I18nErrorCode::TemporalInputMode};
constexpr ModeErrors kDateTimeModes{"datetime", I18nErrorCode::DatetimeInputMode, I18nErrorCode::TemporalInputMode};

std::optional<I18nError> check_mode(const ModeErrors& errors, std::string_view name,
                                    std::optional<TemporalInputMode> declared, TemporalInputMode required) {
  // An empty optional never equals a value, so a profile without an input falls through to the
  // messages below.
  if (declared == required) return std::nullopt;
  std::string message(errors.kind);
  message += " format profile ";
  json::append_quoted_form(message, name);
  if (!declared) {
    message += " does not declare an input mode";
    return I18nError::make(errors.no_input_code, std::move(message));
  }
  message += " does not declare ";
  message += json_name(required);
  message += " input";
  return I18nError::make(errors.other_mode_code, std::move(message));
}

template <class Profile>
I18nResult<const Profile*> input_mode(const ModeErrors& errors, const ProfileMap<Profile>& profiles,
                                      std::string_view name, TemporalInputMode required) {
  auto found = number::lookup_format_profile(profiles, errors.kind, name);
  // An unknown profile is reported by the lookup, ahead of any mode fault.
  if (!found) return std::move(found.error());
  const auto& input = found.value()->input;
  // The input type differs by profile, so only its mode is passed on; that lets one plain function
  // serve every instantiation.
  if (auto fault = check_mode(errors, name, input ? std::optional(input->mode) : std::nullopt, required)) {
    return std::move(*fault);
  }
  return found.value();
}

I18nResult<TemporalParser> build_parser(const locale::LocaleId& locale, temporal::TemporalKind kind,
                                        ProfileLength length, std::string_view parser_kind,
                                        std::string_view profile_name) {
  auto built = temporal::TemporalFormatter::build(locale, kind, length);
  // A null formatter is the sign of failure; only then is the build error wrapped, with the parser
  // kind and profile name for the message.
  if (!built.formatter) return number::wrap_format_data_error(parser_kind, profile_name, built.error);
  return std::move(built.formatter);
}

}  // namespace

I18nResult<const DateProfile*> date_input_mode(const ProfileMap<DateProfile>& profiles, std::string_view name,
                                               TemporalInputMode required) {
  return input_mode(kDateModes, profiles, name, required);
}

I18nResult<const TimeProfile*> time_input_mode(const ProfileMap<TimeProfile>& profiles, std::string_view name,
                                               TemporalInputMode required) {
  return input_mode(kTimeModes, profiles, name, required);
}

I18nResult<const DateTimeProfile*> datetime_input_mode(const ProfileMap<DateTimeProfile>& profiles,
                                                       std::string_view name, TemporalInputMode required) {
  return input_mode(kDateTimeModes, profiles, name, required);
}

I18nResult<TemporalParser> build_date_parser(const locale::LocaleId& locale, ProfileLength length,
                                             std::string_view profile_name) {
  // The quoted words end up in the error text, as they do in the two builders below.
  return build_parser(locale, temporal::TemporalKind::date, length, "date parser", profile_name);
}

I18nResult<TemporalParser> build_time_parser(const locale::LocaleId& locale, ProfileLength length,
                                             std::string_view profile_name) {
  return build_parser(locale, temporal::TemporalKind::time, length, "time parser", profile_name);
}

I18nResult<TemporalParser> build_datetime_parser(const locale::LocaleId& locale, ProfileLength length,
                                                 std::string_view profile_name) {
  return build_parser(locale, temporal::TemporalKind::datetime, length, "datetime parser", profile_name);
}

std::optional<I18nError> check_input_calendar(const temporal::TemporalFormatter& parser,
                                              std::string_view profile_name) {
  // The calendar is taken from the built formatter, so this check can only run after a successful
  // build.
  const auto calendar = parser.calendar();
  if (!temporal::needs_era_or_leap_month_fields(calendar)) return std::nullopt;
  std::string message = "date profile ";
  json::append_quoted_form(message, profile_name);
  message += " needs explicit era or leap-month fields for calendar ";
  message += temporal::calendar_name(calendar);
  return I18nError::make(I18nErrorCode::DateInputCalendar, std::move(message));
}

}  // namespace velto::i18n::parse
