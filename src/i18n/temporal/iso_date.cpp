/*
 * Converts proleptic Gregorian dates to day counts from 1970-01-01 and back, and dates and times
 * of day to milliseconds. Both day conversions start the year in March and work inside one
 * 400-year cycle, so their constants must agree for one to undo the other. No state is kept, and
 * the conversions do not check their input.
 */
#include "i18n/temporal/iso_date.h"

namespace velto::i18n::temporal {

namespace {

// Rounds towards minus infinity, where C++ division truncates: -1 / 400 gives 0 but must be -1
// here, or the year within the cycle would leave 0..399.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool is_iso_leap_year(std::int64_t year) {
  if (year % 4 != 0) return false;
  if (year % 100 != 0) return true;
  return year % 400 == 0;
}

std::uint8_t iso_days_in_month(std::int64_t year, unsigned month) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return is_iso_leap_year(year) ? 29 : 28;
    default: return 0;
  }
}

// Era arithmetic over 400-year cycles of 146097 days, with March as the
// first month so the leap day ends the year.
std::int64_t days_from_iso(std::int64_t year, unsigned month, unsigned day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  // The month term is the days before the month, counted from March: 0 for March, 155 / 5 = 31 for
  // April, 308 / 5 = 61 for May.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

IsoDate iso_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out first, so the last day of a cycle stays in year 399: (146096 - 100 + 4
  // - 1) / 365 = 399, where 146096 / 365 would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return IsoDate{static_cast<std::int32_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
}

double iso_date_millis(const IsoDate& date) {
  return static_cast<double>(days_from_iso(date.year, date.month, date.day)) * 86400000.0;
}

double wall_time_millis(const WallTime& time) {
  const unsigned second = time.second > 59 ? 59 : time.second;
  return static_cast<double>(time.hour) * 3600000.0 + static_cast<double>(time.minute) * 60000.0 +
         static_cast<double>(second) * 1000.0 + static_cast<double>(time.nanosecond / 1000000u);
}

}  // namespace velto::i18n::temporal
