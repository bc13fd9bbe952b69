/*
 * Checks the exact text or error for dates, times, date-times with zone names and joined lists,
 * and the lookup of time zone IDs. Small helpers fill in the shared registry and narrow the
 * integers, then outcome() turns the result into one string, so a test row can hold plain values.
 * Many rows break several inputs at once to fix the order of the checks. The last test takes the
 * opposite approach: it runs unusual but well-formed locales and asks only that no error comes
 * back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "i18n/value_format/list_values.h"
#include "i18n/value_format/temporal_values.h"
#include "i18n/value_format/time_zones.h"

namespace velto::i18n::value_format {
namespace {

struct Registry {
  FormatRegistrySpec spec;
  Registry() {
    spec.date.insert_or_assign("short", DateProfile{ProfileLength::Short, std::nullopt});
    spec.date.insert_or_assign("long", DateProfile{ProfileLength::Long, std::nullopt});
    spec.time.insert_or_assign("short", TimeProfile{ProfileLength::Short, std::nullopt});
    spec.time.insert_or_assign("medium", TimeProfile{ProfileLength::Medium, std::nullopt});
    spec.time.insert_or_assign("long", TimeProfile{ProfileLength::Long, std::nullopt});
    // The three date-time profiles differ in their zone name style. With None the zone, offset and
    // epoch have no effect on the expected text, which the "plain" rows rely on.
    spec.datetime.insert_or_assign("plain",
                                   DateTimeProfile{ProfileLength::Medium, TimeZoneNameStyle::None, std::nullopt});
    spec.datetime.insert_or_assign("zone",
                                   DateTimeProfile{ProfileLength::Short, TimeZoneNameStyle::Short, std::nullopt});
    spec.datetime.insert_or_assign("zonelong",
                                   DateTimeProfile{ProfileLength::Short, TimeZoneNameStyle::Long, std::nullopt});
    spec.list.insert_or_assign("and", ListProfile{ListKind::And, ListLength::Wide});
    spec.list.insert_or_assign("or", ListProfile{ListKind::Or, ListLength::Wide});
    spec.list.insert_or_assign("narrow", ListProfile{ListKind::And, ListLength::Narrow});
  }
};

// Created on first use and shared by the tests, so the profile maps keep the same address for the
// whole run.
const FormatRegistrySpec& registry() {
  static const Registry r;
  return r.spec;
}

// "text" for a success, "CODE: message" for an error.
std::string outcome(const I18nResult<std::string>& r) {
  return r ? r.value() : r.error().code + ": " + r.error().message;
}

// Month and day are narrowed to eight bits, so a row must stay within 0 to 255: 256 would arrive
// as 0 and test another case than the one written.
std::string date(const std::string& locale, const std::string& profile, std::int32_t y, int m, int d) {
  return outcome(format_date_with_profile(registry().date, locale, profile, y, static_cast<std::uint8_t>(m),
                                          static_cast<std::uint8_t>(d)));
}

// Hour, minute and second are narrowed to eight bits as in date(), while the nanoseconds pass
// through whole, so 1000000000 reaches the range check unchanged.
std::string time(const std::string& locale, const std::string& profile, int h, int mi, int s, std::uint32_t ns) {
  return outcome(format_time_with_profile(registry().time, locale, profile, static_cast<std::uint8_t>(h),
                                          static_cast<std::uint8_t>(mi), static_cast<std::uint8_t>(s), ns));
}

// The wall clock fields, the offset and the epoch are passed separately and nothing here makes
// them agree. Minute and nanosecond are fixed at 0, and the defaults give noon on 1 July 2024, so
// a zone row needs only profile, zone, offset and epoch.
std::string datetime(const std::string& profile, const std::string& zone, std::int32_t offset, std::int64_t epoch,
                     std::int32_t y = 2024, int m = 7, int d = 1, int h = 12, int s = 0,
                     const std::string& locale = "en") {
  return outcome(format_datetime_with_profile(registry().datetime, locale, profile, y, static_cast<std::uint8_t>(m),
                                              static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(h), 0,
                                              static_cast<std::uint8_t>(s), 0, zone, offset, epoch));
}

// The rows with locale "en-" also carry year 10000, month 0 and day 0, so the error they expect
// shows which check comes first.
TEST(FormatDate, ChecksProfileThenLocaleThenFields) {
  struct Case {
    std::string locale, profile;
    std::int32_t y;
    int m, d;
    std::string expect;
  };
  // Years count through zero but are printed by era without naming it: year 0 is 1 BC and prints
  // as 1, and -9999 prints as 1 + 9999 = 10000. Leap days follow the Gregorian rule, so 29
  // February exists in 2000 and in year 0 but not in 1900.
  const Case cases[] = {
      {"en", "short", 2024, 2, 29, "2/29/24"},
      {"en", "short", 2000, 2, 29, "2/29/00"},
      {"en", "long", -9999, 1, 1, "January 1, 10000"},
      {"en", "long", 0, 2, 29, "February 29, 1"},
      {"en", "long", 1000, 1, 1, "January 1, 1000"},
      {"en", "short", 2023, 2, 29, "I18N_DATE_VALUE: The day = 29 argument is out of range 1..=28"},
      {"en", "short", 1900, 2, 29, "I18N_DATE_VALUE: The day = 29 argument is out of range 1..=28"},
      {"en", "short", 2024, 2, 30, "I18N_DATE_VALUE: The day = 30 argument is out of range 1..=29"},
      {"en", "short", 2024, 4, 31, "I18N_DATE_VALUE: The day = 31 argument is out of range 1..=30"},
      {"en", "short", 10000, 1, 1, "I18N_DATE_VALUE: The year = 10000 argument is out of range -9999..=9999"},
      {"en", "short", INT32_MIN, 1, 1, "I18N_DATE_VALUE: The year = -2147483648 argument is out of range -9999..=9999"},
      {"en", "short", 2024, 0, 1, "I18N_DATE_VALUE: The month = 0 argument is out of range 1..=12"},
      {"en", "short", 2024, 1, 0, "I18N_DATE_VALUE: The day = 0 argument is out of range 1..=31"},
      {"en-", "short", 10000, 0, 0, "I18N_FORMAT_LOCALE: invalid format locale \"en-\": Invalid subtag"},
      {"en-", "Short", 10000, 0, 0, "I18N_FORMAT_PROFILE_UNKNOWN: unknown date format profile \"Short\""},
  };
  for (const auto& c : cases) EXPECT_EQ(date(c.locale, c.profile, c.y, c.m, c.d), c.expect) << c.y << "-" << c.m;
}

// Second 60 is accepted and printed as it stands, without rolling over to the next minute, and 61
// is the first value refused. Fractions are cut, not rounded: 59 seconds and 999999999 nanoseconds
// still print as 59.
TEST(FormatTime, RangesAndTheLeapSecond) {
  struct Case {
    int h, m, s;
    std::uint32_t ns;
    std::string expect;
  };
  const Case cases[] = {
      {23, 59, 60, 0, "11:59:60\u202fPM"},
      {13, 47, 59, 999999999, "1:47:59\u202fPM"},
      {0, 0, 0, 0, "12:00:00\u202fAM"},
      {24, 0, 0, 0, "I18N_TIME_VALUE: The Hour = 24 argument is out of range 0..=23"},
      {0, 60, 0, 0, "I18N_TIME_VALUE: The Minute = 60 argument is out of range 0..=59"},
      {0, 0, 61, 0, "I18N_TIME_VALUE: The Second = 61 argument is out of range 0..=60"},
      {0, 0, 0, 1000000000, "I18N_TIME_VALUE: The Nanosecond = 1000000000 argument is out of range 0..=999999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(time("en", "medium", c.h, c.m, c.s, c.ns), c.expect) << c.h << ":" << c.m;
  // Long times carry no zone.
  EXPECT_EQ(time("en", "long", 9, 5, 7, 0), "9:05:07\u202fAM");
  // French uses the 24-hour clock with a two-digit hour and no day period, so the same time
  // differs from the English text in more than its separators.
  EXPECT_EQ(time("fr", "long", 9, 5, 7, 0), "09:05:07");
}

// The first call has a bad day, hour 24, an unknown zone and an offset beyond the limit, and the
// day is what gets reported. The other two keep the bad zone data with valid fields and succeed,
// since this profile prints no zone.
TEST(FormatDateTime, DateFieldsComeFirstAndZonesOnlyWhenAsked) {
  EXPECT_EQ(datetime("plain", "Nowhere/Unknown", 100000, 0, 2024, 4, 31, 24),
            "I18N_DATETIME_VALUE: The day = 31 argument is out of range 1..=30");
  EXPECT_EQ(datetime("plain", "Nowhere/Unknown", 100000, 0), "Jul 1, 2024, 12:00:00\u202fPM");
  EXPECT_EQ(datetime("plain", "", INT32_MIN, 0, 2024, 12, 31, 23, 60), "Dec 31, 2024, 11:00:60\u202fPM");
}

// The offset decides between the standard and daylight names, not the epoch: New York in July with
// -18000 still reads "Eastern Standard Time". An offset of 3600 fits neither name there and falls
// back to "GMT+1". The zone is looked up before the offset is checked, so "Mars/Olympus" with
// INT32_MIN reports the zone.
TEST(FormatDateTime, ZoneIdsOffsetsAndNames) {
  const std::int64_t july = 1719835200;     // 2024-07-01T12:00:00Z
  const std::int64_t january = 1704110400;  // 2024-01-01T12:00:00Z
  struct Case {
    std::string profile, zone;
    std::int32_t offset;
    std::int64_t epoch;
    std::string expect;
  };
  // The printed date comes from the default fields, so it stays 7/1/24 even in the January row.
  // The offset limit is inclusive: 64800 seconds is 18 hours and passes, 64801 does not. Zone IDs
  // match in any letter case, and Etc/GMT-3 lies three hours ahead of UTC because the sign in such
  // IDs is reversed. Both extremes of the epoch must give text as well.
  const Case cases[] = {
      {"zone", "America/New_York", -14400, july, "7/1/24, 12:00\u202fPM EDT"},
      {"zone", "america/new_york", -14400, july, "7/1/24, 12:00\u202fPM EDT"},
      {"zone", "AMERICA/NEW_YORK", -18000, january, "7/1/24, 12:00\u202fPM EST"},
      {"zonelong", "America/New_York", -14400, july, "7/1/24, 12:00\u202fPM Eastern Daylight Time"},
      {"zonelong", "America/New_York", -18000, july, "7/1/24, 12:00\u202fPM Eastern Standard Time"},
      {"zone", "America/New_York", 3600, july, "7/1/24, 12:00\u202fPM GMT+1"},
      {"zone", "UTC", 0, july, "7/1/24, 12:00\u202fPM UTC"},
      {"zone", "Etc/GMT-3", 10800, july, "7/1/24, 12:00\u202fPM GMT+3"},
      {"zone", "UTC", 3600, july, "7/1/24, 12:00\u202fPM GMT+?"},
      {"zone", "Europe/Berlin", 64800, july, "7/1/24, 12:00\u202fPM GMT+18"},
      {"zone", "Europe/Berlin", -64800, july, "7/1/24, 12:00\u202fPM GMT-18"},
      {"zone", "Europe/Berlin", 7200, INT64_MAX, "7/1/24, 12:00\u202fPM GMT+2"},
      {"zone", "Europe/Berlin", 3600, INT64_MIN, "7/1/24, 12:00\u202fPM GMT+1"},
      {"zone", "Europe/Berlin", 64801, july,
       "I18N_TIME_ZONE_OFFSET: invalid UTC offset: The time zone offset was invalid. Must be within \u00b118:00:00."},
      {"zone", "Europe/Berlin", -64801, july,
       "I18N_TIME_ZONE_OFFSET: invalid UTC offset: The time zone offset was invalid. Must be within \u00b118:00:00."},
      {"zone", "Europe/Berlin", INT32_MIN, july,
       "I18N_TIME_ZONE_OFFSET: invalid UTC offset: The time zone offset was invalid. Must be within \u00b118:00:00."},
      {"zone", "Mars/Olympus", INT32_MIN, july,
       "I18N_TIME_ZONE_DATA: the time zone data does not recognise the IANA time zone id \"Mars/Olympus\""},
      {"zone", "Etc/Unknown", 0, july,
       "I18N_TIME_ZONE_DATA: the time zone data does not recognise the IANA time zone id \"Etc/Unknown\""},
  };
  for (const auto& c : cases) EXPECT_EQ(datetime(c.profile, c.zone, c.offset, c.epoch), c.expect) << c.zone;
}

// A successful call comes first, so that the bad day and the misspelled profile after it are
// tested once a formatter for "en" and "short" may already be kept. Reuse must not skip either
// check.
TEST(FormatDate, KeptFormattersKeepTheChecksAndTheirOrder) {
  EXPECT_EQ(date("en", "short", 2024, 2, 29), "2/29/24");
  EXPECT_EQ(date("en", "short", 2023, 2, 29), "I18N_DATE_VALUE: The day = 29 argument is out of range 1..=28");
  EXPECT_EQ(date("en", "Short", 2024, 2, 29), "I18N_FORMAT_PROFILE_UNKNOWN: unknown date format profile \"Short\"");
  EXPECT_EQ(date("EN", "short", 2024, 2, 29), "2/29/24");
  // More locales than a thread keeps: every pass gives the same texts.
  std::vector<std::string> first;
  // The 42 languages, each with and without a region, make 84 locales. The first pass records the
  // texts and the second compares by position, so both must visit the locales in the same order,
  // with the index starting again at 0.
  for (int pass = 0; pass < 2; ++pass) {
    int i = 0;
    for (const char* lang : {"af", "am", "ar", "bg", "bn", "ca", "cs", "da", "de", "el", "en", "es", "et", "fa",
                             "fi", "fr", "ga", "gu", "he", "hi", "hr", "hu", "hy", "id", "is", "it", "ja", "ka",
                             "kk", "km", "kn", "ko", "ky", "lo", "lt", "lv", "mk", "ml", "mn", "mr", "ms", "my"}) {
      for (const char* region : {"", "-CH"}) {
        const std::string text = date(std::string(lang) + region, "long", 1987, 11, 23);
        if (pass == 0) {
          first.push_back(text);
        } else {
          EXPECT_EQ(text, first[static_cast<std::size_t>(i)]) << lang << region;
        }
        ++i;
      }
    }
  }
}

// A match returns the canonical ID rather than the spelling asked for, so Kolkata yields
// "Asia/Calcutta" and "utc" yields "Etc/UTC". Only letter case is forgiven: a trailing space or a
// non-ASCII letter finds nothing.
TEST(TimeZones, IndexIsCaseInsensitiveAndCanonical) {
  EXPECT_EQ(find_time_zone("asia/calcutta").value_or(""), "Asia/Calcutta");
  EXPECT_EQ(find_time_zone("ASIA/KOLKATA").value_or(""), "Asia/Calcutta");
  EXPECT_EQ(find_time_zone("utc").value_or(""), "Etc/UTC");
  EXPECT_FALSE(find_time_zone(""));
  EXPECT_FALSE(find_time_zone("America/New_York "));
  EXPECT_FALSE(find_time_zone("Am\xc3\xa9rica/New_York"));
}

std::string list(const std::string& locale, const std::string& profile, const std::vector<std::string_view>& items) {
  return outcome(format_list_with_profile(registry().list, locale, profile, items));
}

// Spanish connectors change with the sound that follows: "y" becomes "e" before "hijo" and "o"
// becomes "u" before "ocho". Empty items are still joined, which leaves " and " at the start of
// the text. An empty list gives empty text, but only after the profile and locale have passed, as
// the last two calls show.
TEST(FormatList, PatternsByCountKindAndWidth) {
  EXPECT_EQ(list("en", "and", {}), "");
  EXPECT_EQ(list("en", "and", {"a"}), "a");
  EXPECT_EQ(list("en", "and", {"a", "b"}), "a and b");
  EXPECT_EQ(list("en", "and", {"a", "b", "c", "d"}), "a, b, c, and d");
  EXPECT_EQ(list("en", "or", {"a", "b", "c"}), "a, b, or c");
  EXPECT_EQ(list("en", "narrow", {"a", "b", "c"}), "a, b, c");
  EXPECT_EQ(list("es", "and", {"padre", "hijo"}), "padre e hijo");
  EXPECT_EQ(list("es", "or", {"siete", "ocho"}), "siete u ocho");
  EXPECT_EQ(list("en", "and", {"", "\u202e"}), " and \u202e");
  EXPECT_EQ(list("xx-u-ca-gregory", "and", {"a", "b"}), "a, b");
  EXPECT_EQ(list("en", "AND", {}), "I18N_FORMAT_PROFILE_UNKNOWN: unknown list format profile \"AND\"");
  EXPECT_EQ(list("1", "and", {}),
            "I18N_FORMAT_LOCALE: invalid format locale \"1\": The given language subtag is invalid");
}

TEST(FormatDateTime, EveryLocaleThatParsesFormats) {
  std::string many_variants = "de";
  // The 200 variants run from v10000 to v10199. They must all differ, since a language tag may not
  // repeat a variant, and together they make a tag of 1402 characters.
  for (int i = 0; i < 200; ++i) many_variants += "-v" + std::to_string(10000 + i);
  const std::string locales[] = {"en-u-ca-islamic-umalqura-hc-h23-nu-arab",
                                 "und-u-ca-chinese",
                                 "en-t-ja",
                                 "sr-Latn-RS-u-nu-roman",
                                 "zh-u-ca-dangi",
                                 "he-u-ca-hebrew",
                                 "ja-u-ca-japanese-hc-h11",
                                 "en-u-ca-foo-bar",
                                 "en-u-nu-foo",
                                 "th-TH-u-ca-buddhist-nu-thai",
                                 "am-u-ca-ethiopic-amete-alem",
                                 "fa-IR-u-ca-persian",
                                 "hi-u-ca-indian",
                                 "xx-YY",
                                 "en-x-private",
                                 "en-a-foo-b-bar",
                                 many_variants};
  for (const auto& locale : locales) {
    for (const char* profile : {"plain", "zone", "zonelong"}) {
      // The years cover both ends of the accepted range, the step between eras at 0 and 1, and
      // 1582, when the Gregorian calendar was introduced. 28 February exists in each of them, so a
      // failure points to the locale or calendar and not to the fields.
      for (const std::int32_t year : {-9999, 0, 1, 1582, 2024, 9999}) {
        const std::string out = datetime(profile, "Asia/Kolkata", 19800, 0, year, 2, 28, 23, 60, locale);
        // Error codes start with "I18N_" and outcome() puts the code first, so the absence of that
        // prefix stands for success. The wording is not compared.
        EXPECT_EQ(out.find("I18N_"), std::string::npos) << locale << " " << profile << " " << year << ": " << out;
      }
    }
    EXPECT_EQ(list(locale, "and", {"a", "b", "c"}).find("I18N_"), std::string::npos) << locale;
  }
}

}  // namespace
}  // namespace velto::i18n::value_format
