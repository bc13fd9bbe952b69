#pragma once
// ISO 8601 dates in the proleptic Gregorian calendar (year 0 is 1 BCE) and
// their instants, by plain arithmetic: no calendar object, no time zone.

#include <cstdint>

namespace velto::i18n::temporal {

struct IsoDate {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..days_in_month

  friend bool operator==(const IsoDate&, const IsoDate&) = default;
};

// A wall-clock time of day. `second` 60 is a leap second.
struct WallTime {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;

  friend bool operator==(const WallTime&, const WallTime&) = default;
};

// Divisible by 4, except centuries not divisible by 400 (0, -4, -400 leap).
bool is_iso_leap_year(std::int64_t year);

// 28..31; 0 for a month outside 1..12.
std::uint8_t iso_days_in_month(std::int64_t year, unsigned month);

// Days from 1970-01-01 to the date (negative before). Any 32-bit year fits.
std::int64_t days_from_iso(std::int64_t year, unsigned month, unsigned day);

// The date `days` after 1970-01-01. `days` must keep the year within 32 bits.
IsoDate iso_from_days(std::int64_t days);

// Milliseconds from the epoch to the start of the date (GMT), as the locale
// library counts them.
double iso_date_millis(const IsoDate& date);

// Milliseconds from midnight to the time; a leap second counts as :59 and
// the nanoseconds are truncated to whole milliseconds.
double wall_time_millis(const WallTime& time);

}  // namespace velto::i18n::temporal
