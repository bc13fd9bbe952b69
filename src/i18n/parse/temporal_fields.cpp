/*
 * Checks raw field texts and turns them into ISO dates and 24-hour times. Texts are first read as
 * bounded integers, then two-digit years are placed in their window, and the date goes through
 * plain arithmetic or the formatter's calendar. Times need no calendar, only the hour cycle and
 * the day period. In the date and time checks a missing field is incomplete, while one that can't
 * be read or is out of range is invalid. The date-time check runs both and joins their values.
 */
#include "i18n/parse/temporal_fields.h"

#include <limits>

#include "i18n/parse/error_kinds.h"

namespace velto::i18n::parse {

namespace {

// A field text as a decimal: one optional sign ("-" only when allowed),
// then one or more ASCII digits, within [min, max].
std::optional<std::int64_t> read_number(std::string_view text, bool allow_minus, std::int64_t min, std::int64_t max) {
  // The sign is taken off first, so a lone "+" or "-" leaves an empty text and is refused below.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Stopping here also keeps the next multiplication far from overflow. For 0..255 the limit is
    // 256, so "999" stops at its third digit. For the 32-bit range it is 4294967296, so
    // "-2147483648" gets through as 2147483648 and is negated before the exact test below.
    if (value > max - min + 1) return std::nullopt;  // already out of range either way
  }
  if (negative) value = -value;
  if (value < min || value > max) return std::nullopt;
  return value;
}

// Leading zeros and a plus sign are accepted, a minus is not: "07" gives 7, "256" gives nothing.
// The bound makes the narrowing cast lossless.
std::optional<std::uint8_t> read_u8(std::string_view text) {
  auto v = read_number(text, false, 0, std::numeric_limits<std::uint8_t>::max());
  if (!v) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

// The % operator keeps the sign of the dividend, so the remainder is shifted into 0..m-1 for a
// positive m: -1 with 100 gives 99.
std::int64_t floor_mod(std::int64_t a, std::int64_t m) { return ((a % m) + m) % m; }

// Gregorian and ISO dates are plain arithmetic (both proleptic and
// strict, as the formatter's calendar is), without a calendar object.
bool iso_like(const temporal::TemporalFormatter& calendar) {
  return calendar.calendar() == temporal::CalendarKind::gregorian || calendar.calendar() == temporal::CalendarKind::iso;
}

std::optional<temporal::IsoDate> to_iso(std::int32_t year, std::uint8_t month, std::uint8_t day,
                                        const temporal::TemporalFormatter& calendar) {
  if (!iso_like(calendar)) return calendar.to_iso(year, month, day);
  // Only this branch tests the day against the month's length; for other calendars the conversion
  // itself decides whether the date exists.
  if (day < 1 || day > temporal::iso_days_in_month(year, month)) return std::nullopt;
  return temporal::IsoDate{year, month, day};
}

// The window start as a year of the formatter's calendar.
std::int64_t window_start_in_calendar(std::int32_t iso_start, const temporal::TemporalFormatter& calendar) {
  if (iso_like(calendar)) return iso_start;
  // January 1 stands for the whole ISO year, so where the calendar's new year falls later, the
  // window starts at the calendar year already running on that day. If the conversion fails, the
  // ISO number is used as it is.
  if (const auto converted = calendar.to_calendar(temporal::IsoDate{iso_start, 1, 1})) return converted->year;
  return iso_start;
}

// Bounds of the resulting ISO year, not of the year as typed.
constexpr std::int32_t kMinIsoYear = 1;
constexpr std::int32_t kMaxIsoYear = 9999;

}  // namespace

DateParseResult check_date_fields(const TemporalFieldMap& fields, std::optional<std::int32_t> two_digit_year_start,
                                  const temporal::TemporalFormatter& calendar) {
  const auto fail = [](ParseState s, std::string_view k) { return DateParseResult::fail(s, k); };
  const auto& year_text = fields.get(TemporalField::year);
  if (!year_text) return fail(ParseState::incomplete, kind::missing_temporal_field);
  std::int64_t year = 0;
  // The length of the text, not its value, selects the reading: "50" goes through the window,
  // while "0050" is the year 50. One or three characters are incomplete, since more may follow.
  if (year_text->size() == 2) {
    if (!two_digit_year_start) return fail(ParseState::incomplete, kind::year_requires_four_digits);
    const auto yy = read_number(*year_text, false, 0, 99);
    if (!yy) return fail(ParseState::invalid, kind::date_field_out_of_range);
    const std::int64_t start = window_start_in_calendar(*two_digit_year_start, calendar);
    // Gives the one year in start..start+99 that ends in yy. From 1950, "50" gives 50-50=0 and so
    // 1950, while "49" gives -1, which wraps to 99 and so 2049. From 2493, "10" gives 10-93=-83,
    // which wraps to 17 and so 2510.
    year = start + floor_mod(*yy - floor_mod(start, 100), 100);
  } else if (year_text->size() < 4) {
    return fail(ParseState::incomplete, kind::year_requires_four_digits);
  } else {
    const auto read = read_number(*year_text, true, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
    if (!read) return fail(ParseState::invalid, kind::date_field_out_of_range);
    year = *read;
  }
  const auto& month_text = fields.get(TemporalField::month);
  if (!month_text) return fail(ParseState::incomplete, kind::missing_temporal_field);
  const auto month = read_u8(*month_text);
  if (!month) return fail(ParseState::invalid, kind::date_field_out_of_range);
  const auto& day_text = fields.get(TemporalField::day);
  if (!day_text) return fail(ParseState::incomplete, kind::missing_temporal_field);
  const auto day = read_u8(*day_text);
  if (!day) return fail(ParseState::invalid, kind::date_field_out_of_range);

  // A window that starts near the top of the 32-bit range can push the year past it, so this must
  // come before the cast below.
  if (year < std::numeric_limits<std::int32_t>::min() || year > std::numeric_limits<std::int32_t>::max()) {
    return fail(ParseState::invalid, kind::invalid_date);
  }
  const auto iso = to_iso(static_cast<std::int32_t>(year), *month, *day, calendar);
  if (!iso) return fail(ParseState::invalid, kind::invalid_date);
  // Tested after the conversion because calendars number years differently: 2493 in the Buddhist
  // calendar is 1950 here.
  if (iso->year < kMinIsoYear || iso->year > kMaxIsoYear) return fail(ParseState::invalid, kind::date_out_of_range);
  return DateParseResult::ok({iso->year, iso->month, iso->day});
}

TimeParseResult check_time_fields(const TemporalFieldMap& fields, std::optional<HourCycle> cycle) {
  const auto fail = [](ParseState s, std::string_view k) { return TimeParseResult::fail(s, k); };
  const auto& hour_text = fields.get(TemporalField::hour);
  if (!hour_text) return fail(ParseState::incomplete, kind::missing_temporal_field);
  const auto hour = read_u8(*hour_text);
  if (!hour) return fail(ParseState::invalid, kind::time_field_out_of_range);
  const auto& minute_text = fields.get(TemporalField::minute);
  if (!minute_text) return fail(ParseState::incomplete, kind::missing_temporal_field);
  const auto minute = read_u8(*minute_text);
  if (!minute) return fail(ParseState::invalid, kind::time_field_out_of_range);
  std::uint8_t second = 0;
  if (const auto& second_text = fields.get(TemporalField::second)) {
    const auto read = read_u8(*second_text);
    if (!read) return fail(ParseState::invalid, kind::time_field_out_of_range);
    second = *read;
  }

  std::uint8_t hour24 = *hour;
  if (const auto& period = fields.get(TemporalField::day_period)) {
    // Any text other than "pm" is taken as morning.
    const bool pm = *period == "pm";
    if (cycle == HourCycle::h11) {
      // The layout counts 0..11 ("0:30 AM").
      if (*hour > 11) return fail(ParseState::invalid, kind::hour_out_of_range);
      hour24 = static_cast<std::uint8_t>(*hour + (pm ? 12 : 0));
    } else {
      // Applies to every cycle but h11, an unset one included. The remainder turns 12 into 0
      // before the half day is added: 12 AM is 0, 12 PM is 12 and 1 PM is 13.
      if (*hour < 1 || *hour > 12) return fail(ParseState::invalid, kind::hour_out_of_range);
      hour24 = static_cast<std::uint8_t>(*hour % 12 + (pm ? 12 : 0));
    }
  } else if (cycle == HourCycle::h24) {
    // The layout counts 1..24 and writes midnight as 24 ("24:30").
    if (*hour > 24) return fail(ParseState::invalid, kind::time_field_out_of_range);
    // Only 24 changes, to 0; hours 1 to 23 stay as they are.
    hour24 = static_cast<std::uint8_t>(*hour % 24);
  } else if (*hour > 23) {
    return fail(ParseState::invalid, kind::time_field_out_of_range);
  }
  // The reads above let through values up to 255, so minute and second get their real limits here,
  // after the hour has been judged.
  if (*minute > 59 || second > 59) return fail(ParseState::invalid, kind::time_field_out_of_range);
  return TimeParseResult::ok({hour24, *minute, second, 0});
}

DateTimeParseResult check_datetime_fields(const TemporalFieldMap& fields,
                                          std::optional<std::int32_t> two_digit_year_start,
                                          const temporal::TemporalFormatter& calendar, std::optional<HourCycle> cycle) {
  const auto date = check_date_fields(fields, two_digit_year_start, calendar);
  const auto time = check_time_fields(fields, cycle);
  // State and error kind are carried over unchanged, so a caller sees the same fault as from the
  // single check.
  if (!date.is_valid()) return DateTimeParseResult::fail(date.state, *date.error);
  if (!time.is_valid()) return DateTimeParseResult::fail(time.state, *time.error);
  return DateTimeParseResult::ok(join_date_time(*date.value, *time.value));
}

}  // namespace velto::i18n::parse
