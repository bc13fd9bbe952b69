#pragma once
// Date and time formatting over the locale library: a pattern formatter
// with its calendar built from (locale, kind, length), conversion of ISO
// dates into that calendar and back, the calendar's kind, and the typed
// parts of a formatted value at UTF-8 byte offsets.
//
// Library behaviour that would silently give wrong results is mended here:
// - calendars are proleptic (no switch to Julian before 1582), strict (30
//   February is refused, not rolled over), read years as extended years (year
//   0 and negative years work) and run in GMT, whatever the environment says;
// - time-of-day patterns carry no zone unless one is asked for (the long
//   styles put one in every locale);
// - a -u-hc- keyword selects the hour letters (the styles ignore it);
// - second 60 is written as the :59 rendering with 60 in the second's
//   digits (a calendar cannot hold it and would roll over into the next day).
//
// A formatter is not safe for concurrent use; build one per thread or call.

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/locale/locale_id.h"
#include "i18n/registry/format_registry.h"
#include "i18n/temporal/calendar_kind.h"
#include "i18n/temporal/gregorian_renderer.h"
#include "i18n/temporal/iso_date.h"

namespace velto::i18n::temporal {

enum class TemporalKind : std::uint8_t { date, time, datetime };

// The zone name a date-time formatter writes: none, or the specific
// non-location name in its short (z) or long (zzzz) form.
enum class ZoneNameForm : std::uint8_t { none, short_name, long_name };

// One typed part of a rendered value: [start, end) in bytes of the UTF-8
// text. Fields have the category "datetime" and one of the names "era",
// "year", "relatedYear", "yearName", "month", "day", "weekday", "dayPeriod",
// "hour", "minute", "second", "fractionalSecond", "timeZoneName",
// "quarter", "dayOfYear", "weekOfYear", "weekOfMonth", "weekdayOrdinal",
// "julianDay", "millisecondsInDay"; the names are static texts.
struct TemporalPart {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view category;
  std::string_view name;
};

// A rendered value: its text and its parts, ordered by position (start,
// then end). A part around no text is left out.
struct RenderedParts {
  std::string text;
  std::vector<TemporalPart> parts;
};

// A date in the formatter's calendar.
struct CalendarDate {
  std::int32_t era = 0;            // the library's era index
  std::int32_t year = 0;           // the year as the formatter writes it (in its era)
  std::int32_t extended_year = 0;  // continuous year numbering of the calendar
  std::uint8_t month = 1;          // 1..12, 13 for the thirteenth month (Coptic, Ethiopian)
  bool leap_month = false;         // Chinese and Dangi leap months
  std::uint8_t day = 1;
};

class TemporalFormatter;

struct TemporalFormatterResult {
  std::unique_ptr<TemporalFormatter> formatter;
  std::string error;  // the locale library's failure text when there is no formatter
};

class TemporalFormatter {
 public:
  // The formatter of `kind` at `length` for the parsed locale, with the
  // calendar its -u-ca- keyword names (else the locale's default), the
  // numbering system of -u-nu- and the hour cycle of -u-hc-. A zone form
  // other than none is for the datetime kind only (ignored otherwise).
  static TemporalFormatterResult build(const locale::LocaleId& locale, TemporalKind kind, ProfileLength length,
                                       ZoneNameForm zone = ZoneNameForm::none);

  TemporalKind kind() const { return kind_; }
  CalendarKind calendar() const { return calendar_kind_; }
  // The pattern in use (UTF-8), for tests and diagnostics.
  std::string pattern() const;
  // The library's locale the formatter was built for.
  const icu::Locale& library_locale() const { return locale_; }

  // The ISO date in the formatter's calendar; nullopt only when the library
  // fails (dates within years -9999..9999 always convert).
  std::optional<CalendarDate> to_calendar(const IsoDate& date) const;

  // The ISO date of a date written in the formatter's calendar (`month`
  // 1..13); nullopt when no such date exists in the calendar or it lies
  // outside the ISO years of 32 bits. `year` is the year as the formatter
  // writes it in `era` (the library's era index, as to_calendar gives it);
  // without an era, the calendar's current era (Coptic, Ethiopian, Buddhist,
  // Japanese, Republic of China), or the continuous year numbering of the
  // calendars that have one era (Gregorian and ISO then read year 0 and
  // negative years as extended years; the Hijri, Persian and Indian
  // calendars refuse years before their epoch).
  std::optional<IsoDate> to_iso(std::int32_t year, std::uint8_t month, std::uint8_t day,
                                std::optional<std::int32_t> era = std::nullopt) const;

  // Renders the fields of the formatter's kind (the date is converted into
  // the calendar first; a time kind ignores the date, a date kind the
  // time). `zone_name` replaces the zone field's text of a formatter built
  // with a zone form. nullopt when the library fails.
  std::optional<RenderedParts> render(const IsoDate& date, const WallTime& time, std::string_view zone_name = {}) const;

  // The rendered text only.
  std::optional<std::string> format(const IsoDate& date, const WallTime& time, std::string_view zone_name = {}) const;

  // `format` always through the library's formatter, never our own
  // Gregorian renderer (tests compare the two).
  std::optional<std::string> library_format(const IsoDate& date, const WallTime& time,
                                            std::string_view zone_name = {}) const;
  // Whether `format` writes with our own renderer.
  bool renders_itself() const { return fast_ != nullptr; }

  TemporalFormatter(const TemporalFormatter&) = delete;
  TemporalFormatter& operator=(const TemporalFormatter&) = delete;

 private:
  TemporalFormatter() = default;
  // The calendar at the date and time of the formatter's kind (GMT).
  void set_instant(const IsoDate& date, const WallTime& time, UErrorCode& status) const;
  bool render_fast(const GregorianRenderer& renderer, const IsoDate& date, const WallTime& time,
                   std::string_view zone_name, std::string& out) const;
  // Keeps `renderer` when it writes what the library writes for a set of
  // values that shows every digit, both halves of the day, both eras and
  // the leap second.
  void adopt_if_equal(std::unique_ptr<GregorianRenderer> renderer);

  TemporalKind kind_ = TemporalKind::date;
  CalendarKind calendar_kind_ = CalendarKind::gregorian;
  icu::Locale locale_;
  std::unique_ptr<icu::SimpleDateFormat> format_;
  std::unique_ptr<icu::Calendar> calendar_;  // strict, proleptic, GMT
  icu::UnicodeString second_59_;             // the second's texts, for the leap second
  icu::UnicodeString second_60_;
  std::unique_ptr<GregorianRenderer> fast_;  // Gregorian patterns it can write, else null
};

// The library's locale for date formatting: language, script, region and
// variants of the parsed locale with its -u-ca- and -u-nu- keywords.
icu::Locale temporal_library_locale(const locale::LocaleId& locale, UErrorCode& status);

}  // namespace velto::i18n::temporal
