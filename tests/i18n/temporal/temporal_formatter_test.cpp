/*
 * Checks date arithmetic and locale-aware formatting in several calendars. The helpers turn a
 * language tag into a locale, build a formatter for one kind and length, and return its text, so
 * most tests compare a tag and a date with a literal string. The rest look at the parts of a
 * rendered text, at which calendar a tag selects, and at conversion from ISO dates to calendar
 * fields and back. Dates are proleptic Gregorian with a year 0, so year -1 is the year before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "i18n/temporal/temporal_formatter.h"

namespace velto::i18n::temporal {
namespace {

// A refused tag is recorded as a failure and replaced by a default locale, so the caller can go on
// without a check of its own.
locale::LocaleId loc(const std::string& tag) {
  auto parsed = locale::parse_locale_id(tag);
  EXPECT_TRUE(parsed.locale.has_value()) << tag;
  return parsed.locale.value_or(locale::LocaleId{});
}

// Returns null after recording the failure, so a caller has to test the pointer before using it.
std::unique_ptr<TemporalFormatter> build(const std::string& tag, TemporalKind kind, ProfileLength length,
                                         ZoneNameForm zone = ZoneNameForm::none) {
  auto made = TemporalFormatter::build(loc(tag), kind, length, zone);
  EXPECT_TRUE(made.formatter) << tag << ": " << made.error;
  return std::move(made.formatter);
}

// A failure comes back as text in angle brackets, which then shows up in the comparison instead of
// ending the test.
std::string text(const std::string& tag, TemporalKind kind, ProfileLength length, IsoDate date, WallTime time = {}) {
  auto f = build(tag, kind, length);
  if (!f) return "<no formatter>";
  return f->format(date, time).value_or("<failed>");
}

TEST(IsoDates, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(is_iso_leap_year(2000));
  EXPECT_TRUE(is_iso_leap_year(0));
  EXPECT_TRUE(is_iso_leap_year(-4));
  // Year 0 and -400 divide by 400 and are leap years, while -100 divides by 100 but not by 400 and
  // is not.
  EXPECT_TRUE(is_iso_leap_year(-400));
  EXPECT_FALSE(is_iso_leap_year(1900));
  EXPECT_FALSE(is_iso_leap_year(-100));
  EXPECT_EQ(iso_days_in_month(2024, 2), 29);
  EXPECT_EQ(iso_days_in_month(2023, 2), 28);
  EXPECT_EQ(iso_days_in_month(2023, 4), 30);
  // A month outside the year has 0 days, so no day in it can be valid.
  EXPECT_EQ(iso_days_in_month(2023, 13), 0);
  // October 10, 1582 lies in the gap left by the historical change of calendar. It is an ordinary
  // day here, because the Gregorian rules run back without a break.
  for (const IsoDate d : {IsoDate{1970, 1, 1}, IsoDate{-9999, 1, 1}, IsoDate{9999, 12, 31}, IsoDate{0, 2, 29},
                          IsoDate{1582, 10, 10}, IsoDate{2024, 2, 29}}) {
    EXPECT_EQ(iso_from_days(days_from_iso(d.year, d.month, d.day)), d) << d.year;
  }
  EXPECT_EQ(days_from_iso(1970, 1, 1), 0);
  // 30 years of 365 days make 10950, the seven leap days from 1972 to 1996 bring it to 10957, and
  // January and February 2000 add 31 and 29.
  EXPECT_EQ(days_from_iso(2000, 3, 1), 11017);
}

TEST(TemporalFormatter, GregorianIsProlepticWithExtendedYears) {
  const auto date = TemporalKind::date;
  EXPECT_EQ(text("en", date, ProfileLength::Long, {1000, 1, 1}), "January 1, 1000");
  EXPECT_EQ(text("en", date, ProfileLength::Long, {1582, 10, 10}), "October 10, 1582");
  EXPECT_EQ(text("en", date, ProfileLength::Short, {2024, 2, 29}), "2/29/24");
  // The text shows the year of the era without naming the era: year y before 1 is written as 1 -
  // y, so -9999 gives 10000 and 0 gives 1.
  EXPECT_EQ(text("en", date, ProfileLength::Medium, {-9999, 1, 1}), "Jan 1, 10000");
  EXPECT_EQ(text("en", date, ProfileLength::Medium, {0, 2, 29}), "Feb 29, 1");
  EXPECT_EQ(text("de", date, ProfileLength::Medium, {2024, 2, 29}), "29.02.2024");
  // A language without data takes the root data, never the environment's locale.
  EXPECT_EQ(text("xx", date, ProfileLength::Medium, {2024, 2, 29}), "2024 M02 29");
  EXPECT_EQ(text("und", date, ProfileLength::Medium, {2024, 2, 29}), "2024 M02 29");
}

TEST(TemporalFormatter, TimesCarryNoZoneAndFollowTheHourCycle) {
  const auto time = TemporalKind::time;
  const WallTime t{13, 47, 59, 0};
  EXPECT_EQ(text("en", time, ProfileLength::Long, {}, t), "1:47:59\u202fPM");
  EXPECT_EQ(text("de", time, ProfileLength::Long, {}, t), "13:47:59");
  EXPECT_EQ(text("en-u-hc-h23", time, ProfileLength::Short, {}, t), "13:47");
  // The h11 cycle counts hours from 0 to 11 and h24 from 1 to 24, so five past midnight is 0:05 in
  // one and 24:05 in the other.
  EXPECT_EQ(text("en-u-hc-h11", time, ProfileLength::Short, {}, {0, 5, 0, 0}), "0:05\u202fAM");
  EXPECT_EQ(text("en-u-hc-h24", time, ProfileLength::Short, {}, {0, 5, 0, 0}), "24:05");
  const std::string de12 = text("de-u-hc-h12", time, ProfileLength::Short, {}, t);
  // Only the converted hour and the minutes are compared. The German day period after them is left
  // open and printed on failure.
  EXPECT_EQ(de12.substr(0, 4), "1:47") << de12;
  EXPECT_EQ(text("en", TemporalKind::datetime, ProfileLength::Long, {2024, 12, 31}, t),
            "December 31, 2024 at 1:47:59\u202fPM");
}

TEST(TemporalFormatter, LeapSecondKeepsTheDateAndWritesSixty) {
  const WallTime leap{23, 59, 60, 0};
  // The short form has no seconds, so nothing in the text shows the 60. It must still say 11:59 on
  // December 31 and not roll over to the new year.
  EXPECT_EQ(text("en", TemporalKind::datetime, ProfileLength::Short, {2024, 12, 31}, leap), "12/31/24, 11:59\u202fPM");
  EXPECT_EQ(text("en", TemporalKind::datetime, ProfileLength::Medium, {2024, 12, 31}, leap),
            "Dec 31, 2024, 11:59:60\u202fPM");
  struct Case {
    std::string locale;
    std::string sixty;
  };
  // Sixty has to come out in the locale's own numbering system. Most of these write a six and a
  // zero digit, but Roman numerals have no digits by place and write LX.
  for (const Case& c : {Case{"ar-EG", "\u0666\u0660"}, Case{"fa", "\u06f6\u06f0"}, Case{"hi-u-nu-deva", "\u096c\u0966"},
                        Case{"zh-u-nu-hanidec", "\u516d\u3007"}, Case{"en-u-nu-roman", "LX"}}) {
    const std::string t = text(c.locale, TemporalKind::time, ProfileLength::Medium, {}, leap);
    EXPECT_NE(t.find(c.sixty), std::string::npos) << c.locale << ": " << t;
  }
}

TEST(TemporalFormatter, PartsAreUtf8ByteRanges) {
  auto f = build("ru", TemporalKind::date, ProfileLength::Long);
  ASSERT_TRUE(f);
  const auto r = f->render({1987, 11, 23}, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, "23 ноября 1987\u202fг.");
  std::string seen;
  // Offsets count bytes, and a Cyrillic letter takes two. The six letters of the month therefore
  // span bytes 3 to 15, and the year starts at 16. Offsets counted in characters would cut the
  // month in half.
  for (const auto& p : r->parts) {
    EXPECT_EQ(p.category, "datetime");
    seen += std::string(p.name) + "=" + r->text.substr(p.start, p.end - p.start) + ";";
  }
  // Spaces and the closing "г." belong to no part, so the parts need not cover the whole text.
  EXPECT_EQ(seen, "day=23;month=ноября;year=1987;");
}

TEST(TemporalFormatter, CalendarsFromKeywordsAndDefaults) {
  struct Case {
    std::string locale;
    CalendarKind kind;
  };
  // Some rows take the calendar from the language or region alone, as th, fa and ar-SA do, and
  // others from the -u-ca- keyword. Plain islamic and islamic-civil must stay different kinds.
  const Case cases[] = {
      {"en", CalendarKind::gregorian},
      {"th", CalendarKind::buddhist},
      {"fa", CalendarKind::persian},
      {"ar-SA", CalendarKind::hijri_umm_al_qura},
      {"ja-u-ca-japanese", CalendarKind::japanese},
      {"en-u-ca-hebrew", CalendarKind::hebrew},
      {"en-u-ca-islamic-civil", CalendarKind::hijri_civil},
      {"en-u-ca-islamic", CalendarKind::hijri_simulated_mecca},
      {"en-u-ca-coptic", CalendarKind::coptic},
      {"en-u-ca-roc", CalendarKind::roc},
  };
  for (const auto& c : cases) {
    auto f = build(c.locale, TemporalKind::date, ProfileLength::Short);
    ASSERT_TRUE(f);
    EXPECT_EQ(calendar_name(f->calendar()), calendar_name(c.kind)) << c.locale;
  }
  // Japanese years start again with each era, so a year number alone does not fix a date. Buddhist
  // years run on in a single era.
  EXPECT_TRUE(needs_era_or_leap_month_fields(CalendarKind::japanese));
  EXPECT_FALSE(needs_era_or_leap_month_fields(CalendarKind::buddhist));
}

TEST(TemporalFormatter, ConvertsBetweenIsoAndTheCalendarStrictly) {
  auto greg = build("en", TemporalKind::date, ProfileLength::Short);
  ASSERT_TRUE(greg);
  // An impossible date is refused. A lenient calendar would turn February 29, 2023 into March 1.
  EXPECT_FALSE(greg->to_iso(2023, 2, 29));
  EXPECT_FALSE(greg->to_iso(2023, 13, 1));
  EXPECT_EQ(greg->to_iso(1000, 1, 1), (IsoDate{1000, 1, 1}));
  // Years go in as ISO years, so 0 and -5 come back unchanged, although the formatted text would
  // show years of an era.
  EXPECT_EQ(greg->to_iso(0, 2, 29), (IsoDate{0, 2, 29}));
  EXPECT_EQ(greg->to_iso(-5, 3, 1), (IsoDate{-5, 3, 1}));

  auto buddhist = build("th", TemporalKind::date, ProfileLength::Short);
  ASSERT_TRUE(buddhist);
  // The Buddhist year is 543 ahead: 2567 - 543 = 2024.
  EXPECT_EQ(buddhist->to_iso(2567, 1, 1), (IsoDate{2024, 1, 1}));
  const auto be = buddhist->to_calendar({2024, 1, 1});
  ASSERT_TRUE(be);
  EXPECT_EQ(be->year, 2567);

  auto coptic = build("en-u-ca-coptic", TemporalKind::date, ProfileLength::Short);
  ASSERT_TRUE(coptic);
  // September 7, 2024 falls in the short thirteenth month of the Coptic year. That month has five
  // days, or six in a leap year, so day 7 is refused below.
  const auto c = coptic->to_calendar({2024, 9, 7});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->month, 13);
  EXPECT_EQ(coptic->to_iso(c->year, 13, c->day), (IsoDate{2024, 9, 7}));
  EXPECT_FALSE(coptic->to_iso(c->year, 13, 7));
}

TEST(TemporalFormatter, EveryDateRoundTripsThroughTheAcceptedCalendars) {
  for (const char* ca : {"buddhist", "coptic", "ethiopic", "ethioaa", "gregory", "islamic-civil", "islamic-tbla",
                         "islamic-umalqura", "indian", "iso8601", "persian"}) {
    auto f = build(std::string("en-u-ca-") + ca, TemporalKind::date, ProfileLength::Short);
    ASSERT_TRUE(f) << ca;
    EXPECT_FALSE(needs_era_or_leap_month_fields(f->calendar())) << ca;
    int failures = 0;
    // Steps of 2999 days give about 1200 dates for each calendar, spread over different months and
    // days. A calendar is left after five failed round trips to keep the log short.
    for (std::int64_t day = days_from_iso(1, 1, 1); day <= days_from_iso(9999, 12, 31) && failures < 5; day += 2999) {
      const IsoDate iso = iso_from_days(day);
      const auto local = f->to_calendar(iso);
      ASSERT_TRUE(local) << ca;
      if (local->year < 1) continue;  // before a one-era calendar's epoch
      // The era goes back in with the year, because in a calendar with more than one era the same
      // year number can mean two different days.
      const auto back = f->to_iso(local->year, local->month, local->day, local->era);
      const auto modern = f->to_calendar({2024, 1, 1});
      // Leaving out the era means the era of today, taken here from a date in 2024. The short call
      // can be expected to give the same day only for dates within that era.
      if (local->era == modern->era) {
        // The current era is the default.
        const auto plain = f->to_iso(local->year, local->month, local->day);
        EXPECT_TRUE(plain && *plain == iso) << ca << " " << iso.year;
      }
      if (!back || !(*back == iso)) {
        ++failures;
        ADD_FAILURE() << ca << ": " << iso.year << "-" << int(iso.month) << "-" << int(iso.day) << " -> " << local->year
                      << "/" << int(local->month) << "/" << int(local->day);
      }
    }
  }
}

}  // namespace
}  // namespace velto::i18n::temporal
