#pragma once
// Turning the field texts that the scanners read into a value: an ISO date
// from a year, month and day of the formatter's calendar, a 24-hour time
// from an hour, minute, second and day period.

#include <cstdint>
#include <optional>

#include "i18n/parse/parse_result.h"
#include "i18n/parse/temporal_layout.h"
#include "i18n/temporal/temporal_formatter.h"

namespace velto::i18n::parse {

// A two-digit year is read in the window of 100 years that starts at
// `two_digit_year_start`, an ISO year converted into the calendar first
// (1950 is 2493 in the Buddhist calendar); without a window, two digits
// are incomplete. The year is the calendar's own number, without an era.
// Results are ISO dates of the years 1 to 9999.
DateParseResult check_date_fields(const TemporalFieldMap& fields, std::optional<std::int32_t> two_digit_year_start,
                                  const temporal::TemporalFormatter& calendar);

// Hours under the layout's cycle (the defaults: 1..12 with a day period,
// 0..23 without); a missing second is 0. A leap second (60) is refused
// like any second past 59: results never carry one.
TimeParseResult check_time_fields(const TemporalFieldMap& fields, std::optional<HourCycle> cycle = std::nullopt);

// The date-time rule: the date check's failure first, then the time's.
DateTimeParseResult check_datetime_fields(const TemporalFieldMap& fields,
                                          std::optional<std::int32_t> two_digit_year_start,
                                          const temporal::TemporalFormatter& calendar,
                                          std::optional<HourCycle> cycle = std::nullopt);

}  // namespace velto::i18n::parse
