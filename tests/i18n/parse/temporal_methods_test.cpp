/*
 * Runs the JSON entry points for dates and times from end to end on real locale data, then looks
 * at the layout learning beneath them. A call names a locale and a profile from registry(); the
 * text or the boxes are read against the locale's layout, the fields are checked, and JSON comes
 * back. Wrong input gives JSON that holds a fault, while a wrong call, such as an unknown profile,
 * gives an error with a code. Small helpers bring both to plain text for comparing.
 */
#include "i18n/parse/temporal_methods.h"

#include <gtest/gtest.h>

#include <string>

#include "i18n/parse/layout_learning.h"
#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

// Names repeat across the three kinds: "boxes" takes segments, "shown" has no input profile, so
// parsing with it is an error, and the other names take strict text.
FormatRegistrySpec registry() {
  FormatRegistrySpec r;
  // 1950 opens a window for two-digit years, 1950 to 2049; "four" below has none.
  r.date.insert_or_assign("short",
                          DateProfile{ProfileLength::Short, DateInputProfile{TemporalInputMode::StrictText, 1950}});
  r.date.insert_or_assign("four",
                          DateProfile{ProfileLength::Short, DateInputProfile{TemporalInputMode::StrictText, {}}});
  r.date.insert_or_assign("medium",
                          DateProfile{ProfileLength::Medium, DateInputProfile{TemporalInputMode::StrictText, {}}});
  r.date.insert_or_assign("boxes",
                          DateProfile{ProfileLength::Medium, DateInputProfile{TemporalInputMode::Segments, 1950}});
  r.date.insert_or_assign("shown", DateProfile{ProfileLength::Short, std::nullopt});
  r.time.insert_or_assign("short", TimeProfile{ProfileLength::Short, TimeInputProfile{TemporalInputMode::StrictText}});
  r.time.insert_or_assign("medium",
                          TimeProfile{ProfileLength::Medium, TimeInputProfile{TemporalInputMode::StrictText}});
  r.time.insert_or_assign("boxes", TimeProfile{ProfileLength::Short, TimeInputProfile{TemporalInputMode::Segments}});
  r.time.insert_or_assign("shown", TimeProfile{ProfileLength::Short, std::nullopt});
  r.datetime.insert_or_assign("short", DateTimeProfile{ProfileLength::Short, TimeZoneNameStyle::None,
                                                       DateTimeInputProfile{TemporalInputMode::StrictText, 1950}});
  r.datetime.insert_or_assign("boxes", DateTimeProfile{ProfileLength::Medium, TimeZoneNameStyle::None,
                                                       DateTimeInputProfile{TemporalInputMode::Segments, {}}});
  r.datetime.insert_or_assign("shown", DateTimeProfile{ProfileLength::Short, TimeZoneNameStyle::None, std::nullopt});
  return r;
}

// Turns an error into text that starts with "error", so a call that fails unexpectedly shows its
// code and message in the comparison.
std::string ok(const I18nResult<std::string>& r) {
  return r.ok() ? r.value() : "error " + r.error().code + ": " + r.error().message;
}

std::string date_json(int y, int m, int d) {
  return R"({"state":"valid","value":{"year":)" + std::to_string(y) + R"(,"month":)" + std::to_string(m) +
         R"(,"day":)" + std::to_string(d) + R"(},"error":null})";
}
std::string time_json(int h, int m, int s) {
  return R"({"state":"valid","value":{"hour":)" + std::to_string(h) + R"(,"minute":)" + std::to_string(m) +
         R"(,"second":)" + std::to_string(s) + R"(,"nanosecond":0},"error":null})";
}
std::string fault(const char* state, const char* k) {
  return std::string(R"({"state":")") + state + R"(","value":null,"error":")" + k + "\"}";
}

TEST(TemporalMethods, TextInputOfRealLocales) {
  const auto r = registry();
  // English short dates put the month first, and 24 falls in the window from 1950, so this is 5
  // March 2024; 50 in the next check is the window's first year.
  EXPECT_EQ(ok(parse_date_json(r, "en", "short", "3/5/24")), date_json(2024, 3, 5));
  EXPECT_EQ(ok(parse_date_json(r, "en", "short", "3/5/50")), date_json(1950, 3, 5));
  // Without a window two digits are incomplete and not invalid, since more typing could finish the
  // year.
  EXPECT_EQ(ok(parse_date_json(r, "en", "four", "3/5/24")), fault("incomplete", "year_requires_four_digits"));
  EXPECT_EQ(ok(parse_date_json(r, "en", "four", "3/5/2024")), date_json(2024, 3, 5));
  // A space before the date fails as a bad digit of the first field; in the next check the fields
  // are already read, so the space is trailing input.
  EXPECT_EQ(ok(parse_date_json(r, "en", "short", " 3/5/24")), fault("invalid", "foreign_or_invalid_digit"));
  EXPECT_EQ(ok(parse_date_json(r, "en", "short", "3/5/24 ")), fault("invalid", "trailing_temporal_input"));
  EXPECT_EQ(ok(parse_date_json(r, "en", "medium", "Mar 5, 2024")), date_json(2024, 3, 5));
  EXPECT_EQ(ok(parse_date_json(r, "en", "medium", "Ma 5, 2024")), fault("invalid", "unknown_month_name"));
  EXPECT_EQ(ok(parse_date_json(r, "de", "four", "05.03.2024")), date_json(2024, 3, 5));
  // Thai years are Buddhist, 543 ahead of ISO. With the 1950 window, "30" in the next check means
  // 2530 and so 1987.
  EXPECT_EQ(ok(parse_date_json(r, "th-TH", "four", "5/3/2567")), date_json(2024, 3, 5));
  EXPECT_EQ(ok(parse_date_json(r, "th-TH", "short", "23/11/30")), date_json(1987, 11, 23));
  // U+202F, a narrow no-break space, stands between the time and AM. The literal is split after
  // \xaf because a hex escape takes in every hex digit that follows, and the A of AM is one.
  EXPECT_EQ(ok(parse_time_json(r, "en", "short",
                               "12:30\xe2\x80\xaf"
                               "AM")),
            time_json(0, 30, 0));
  EXPECT_EQ(ok(parse_time_json(r, "en", "short",
                               "1:05\xe2\x80\xaf"
                               "PM")),
            time_json(13, 5, 0));
  // The medium layout wants seconds, so the text ends where the second ":" is due; the kind names
  // a date separator for times as well.
  EXPECT_EQ(ok(parse_time_json(r, "de", "medium", "13:47")), fault("incomplete", "unfinished_date_separator"));
  EXPECT_EQ(ok(parse_time_json(r, "de", "medium", "13:47:59")), time_json(13, 47, 59));
  EXPECT_EQ(ok(parse_datetime_json(r, "en", "short",
                                   "3/5/24, 1:05\xe2\x80\xaf"
                                   "PM")),
            R"({"state":"valid","value":{"year":2024,"month":3,"day":5,"hour":13,"minute":5,"second":0,)"
            R"("nanosecond":0},"error":null})");
}

// The hour letters of -u-hc-: "0:30 AM" (h11) and "24:30" (h24) are what
// the formatter writes for 00:30, and read back as 00:30.
TEST(TemporalMethods, HourCyclesReadTheLayoutsOwnHourLetter) {
  const auto r = registry();
  // With h11 the hours run from 0 to 11, so 0 AM is midnight and 11 PM below is 23.
  EXPECT_EQ(ok(parse_time_json(r, "en-US-u-hc-h11", "short",
                               "0:30\xe2\x80\xaf"
                               "AM")),
            time_json(0, 30, 0));
  EXPECT_EQ(ok(parse_time_json(r, "en-US-u-hc-h11", "short",
                               "11:30\xe2\x80\xaf"
                               "PM")),
            time_json(23, 30, 0));
  // Under h24 the hour 24 becomes 0 and 13 is kept; under h23 the same "24:30" is out of range.
  EXPECT_EQ(ok(parse_time_json(r, "en-US-u-hc-h24", "short", "24:30")), time_json(0, 30, 0));
  EXPECT_EQ(ok(parse_time_json(r, "en-US-u-hc-h24", "short", "13:30")), time_json(13, 30, 0));
  EXPECT_EQ(ok(parse_time_json(r, "en-US-u-hc-h23", "short", "24:30")), fault("invalid", "time_field_out_of_range"));
}

TEST(TemporalMethods, SegmentInput) {
  const auto r = registry();
  // A layout with month names takes "Mar" and also the plain number, as the next check shows.
  EXPECT_EQ(ok(parse_date_segments_json(r, "en", "boxes", "2024", "Mar", "5")), date_json(2024, 3, 5));
  EXPECT_EQ(ok(parse_date_segments_json(r, "en", "boxes", "2024", "3", "5")), date_json(2024, 3, 5));
  // The full stop left over after "Mar" is a fault; without it, the next check reads 24 through
  // the window as 2024.
  EXPECT_EQ(ok(parse_date_segments_json(r, "en", "boxes", "24", "Mar.", "5")),
            fault("invalid", "trailing_month_input"));
  EXPECT_EQ(ok(parse_date_segments_json(r, "en", "boxes", "24", "Mar", "5")), date_json(2024, 3, 5));
  // The short time shows no seconds, so nullopt is right for them and "30" in the next check is
  // unexpected.
  EXPECT_EQ(ok(parse_time_segments_json(r, "en", "boxes", "1", "05", std::nullopt, "PM")), time_json(13, 5, 0));
  EXPECT_EQ(ok(parse_time_segments_json(r, "en", "boxes", "1", "05", "30", "PM")),
            fault("invalid", "unexpected_second"));
  EXPECT_EQ(ok(parse_time_segments_json(r, "en", "boxes", "1", "05", std::nullopt, std::nullopt)),
            fault("incomplete", "missing_day_period"));
  EXPECT_EQ(ok(parse_datetime_segments_json(r, "en", "boxes", "x", "Mar", "5", "y", "05", "00", "PM")),
            fault("invalid", "foreign_or_invalid_digit"));
  // 25 is made of good digits, so scanning accepts it and the later range check refuses it.
  EXPECT_EQ(ok(parse_datetime_segments_json(r, "de", "boxes", "2024", "3", "5", "25", "05", "00", std::nullopt)),
            fault("invalid", "time_field_out_of_range"));
  // German time has no day period, so nullopt is right, and leading zeros vanish: "03" gives 3 and
  // "09" gives 9.
  EXPECT_EQ(ok(parse_datetime_segments_json(r, "de", "boxes", "2024", "03", "5", "13", "05", "09", std::nullopt)),
            R"({"state":"valid","value":{"year":2024,"month":3,"day":5,"hour":13,"minute":5,"second":9,)"
            R"("nanosecond":0},"error":null})");
}

TEST(TemporalMethods, CallFaultsInOrder) {
  const auto r = registry();
  // The unknown profile is reported although the locale is bad too. For dates a wrong input mode
  // and an undeclared one share a code; times and date-times use I18N_TEMPORAL_INPUT_MODE for a
  // wrong mode and a code of their own for an undeclared one.
  struct Case {
    I18nResult<std::string> result;
    const char* expected;
  } cases[] = {
      {parse_date_json(r, "not a locale", "nope", "x"),
       "error I18N_FORMAT_PROFILE_UNKNOWN: unknown date format profile \"nope\""},
      {parse_date_json(r, "en", "boxes", "x"),
       "error I18N_DATE_INPUT_MODE: date format profile \"boxes\" does not declare strict_text input"},
      {parse_date_segments_json(r, "en", "short", "1", "2", "3"),
       "error I18N_DATE_INPUT_MODE: date format profile \"short\" does not declare segments input"},
      {parse_date_json(r, "en", "shown", "x"),
       "error I18N_DATE_INPUT_MODE: date format profile \"shown\" does not declare an input mode"},
      {parse_time_json(r, "en", "shown", "x"),
       "error I18N_TIME_INPUT_MODE: time format profile \"shown\" does not declare an input mode"},
      {parse_time_segments_json(r, "en", "short", "1", "2", std::nullopt, std::nullopt),
       "error I18N_TEMPORAL_INPUT_MODE: time format profile \"short\" does not declare segments input"},
      {parse_datetime_json(r, "en", "shown", "x"),
       "error I18N_DATETIME_INPUT_MODE: datetime format profile \"shown\" does not declare an input mode"},
      {parse_datetime_json(r, "en", "boxes", "x"),
       "error I18N_TEMPORAL_INPUT_MODE: datetime format profile \"boxes\" does not declare strict_text input"},
      {parse_date_json(r, "e", "short", "x"),
       "error I18N_FORMAT_LOCALE: invalid format locale \"e\": The given language subtag is invalid"},
      {parse_date_json(r, "ja-JP-u-ca-japanese", "short", "x"),
       "error I18N_DATE_INPUT_CALENDAR: date profile \"short\" needs explicit era or leap-month fields for calendar Japanese"},
      {parse_datetime_json(r, "he-u-ca-hebrew", "short", "x"),
       "error I18N_DATE_INPUT_CALENDAR: date profile \"short\" needs explicit era or leap-month fields for calendar Hebrew"},
      {parse_time_json(r, "zh-Hant", "short", "x"),
       "error I18N_TEMPORAL_INPUT_UNSUPPORTED: temporal profile \"short\" has no visible separator between fields"},
  };
  // The calls have already run while the table was built. Calendars that need an era or a leap
  // month are refused, since year, month and day alone would not fix the date, and a date-time
  // call reports this with the date code. The zh-Hant time is refused because two of its fields
  // have no visible separator to split on.
  for (const auto& c : cases) EXPECT_EQ(ok(c.result), c.expected);
  // The Japanese calendar still reads times.
  EXPECT_EQ(ok(parse_time_json(r, "ja-JP-u-ca-japanese", "short", "13:05")), time_json(13, 5, 0));
}

TEST(LayoutLearning, MonthNamesAndDayPeriods) {
  auto en = temporal::TemporalFormatter::build(testing::parsed_locale("en"), temporal::TemporalKind::date,
                                               ProfileLength::Medium);
  auto names = resolve_date_input(*en.formatter);
  ASSERT_TRUE(names.ok());
  ASSERT_EQ(names.value().size(), 12u);
  // Byte order puts April first, so a month's number has to be stored with its name; the place in
  // the list does not give it.
  EXPECT_EQ(names.value().front(), (MonthNameEntry{"Apr", {4}}));  // sorted by bytes
  EXPECT_EQ(names.value().back(), (MonthNameEntry{"Sep", {9}}));

  auto coptic = temporal::TemporalFormatter::build(testing::parsed_locale("en-u-ca-coptic"),
                                                   temporal::TemporalKind::date, ProfileLength::Medium);
  auto coptic_names = resolve_date_input(*coptic.formatter);
  ASSERT_TRUE(coptic_names.ok());
  // The Coptic calendar has thirteen months, so a fixed count of twelve would lose the last one.
  EXPECT_EQ(coptic_names.value().size(), 13u);

  auto time = temporal::TemporalFormatter::build(testing::parsed_locale("en"), temporal::TemporalKind::time,
                                                 ProfileLength::Short);
  auto periods = resolve_time_input(*time.formatter);
  ASSERT_TRUE(periods.ok());
  EXPECT_EQ(periods.value(), (std::vector<DayPeriodEntry>{{"AM", DayPeriod::am}, {"PM", DayPeriod::pm}}));

  const auto de_time = temporal::TemporalFormatter::build(testing::parsed_locale("de"), temporal::TemporalKind::time,
                                                          ProfileLength::Short);
  // A 24-hour layout without day periods gives an empty list and not an error.
  EXPECT_TRUE(resolve_time_input(*de_time.formatter).value().empty());
}

TEST(LayoutLearning, LayoutsOfRealLocales) {
  // A failure is recorded under the tag, and an empty layout is returned so the lambda still has a
  // value to give.
  auto layout_of = [](const char* tag, temporal::TemporalKind kind, ProfileLength length) {
    auto f = temporal::TemporalFormatter::build(testing::parsed_locale(tag), kind, length);
    auto symbols = testing::locale_symbols(tag);
    auto l = inspect_temporal_parts(*f.formatter, LocaleDigits(symbols), "p");
    EXPECT_TRUE(l.ok()) << tag;
    return l.ok() ? l.value() : TemporalInputLayout{};
  };
  const auto de = layout_of("de", temporal::TemporalKind::date, ProfileLength::Short);
  // Fields follow the order in which the locale writes them, here day first, and the four literals
  // are the texts before, between and after the three fields.
  EXPECT_EQ(de.fields, (std::vector<TemporalField>{TemporalField::day, TemporalField::month, TemporalField::year}));
  EXPECT_EQ(de.literals, (std::vector<std::string>{"", ".", ".", ""}));
  EXPECT_TRUE(de.numeric_month);

  // The bidi marks of the Arabic pattern are gone from the literals.
  const auto ar = layout_of("ar-EG", temporal::TemporalKind::date, ProfileLength::Short);
  EXPECT_EQ(ar.literals, (std::vector<std::string>{"", "/", "/", ""}));

  // An era stays inside the literal next to it.
  const auto coptic = layout_of("en-u-ca-coptic", temporal::TemporalKind::date, ProfileLength::Short);
  // The era has no field of its own, so there are still three, and its text ends up in the last
  // literal.
  EXPECT_EQ(coptic.fields.size(), 3u);
  EXPECT_NE(coptic.literals.back(), "");

  const auto ko = layout_of("ko", temporal::TemporalKind::time, ProfileLength::Short);
  // Korean writes the day period before the hour, so a layout can start with it.
  EXPECT_EQ(ko.fields.front(), TemporalField::day_period);
  EXPECT_EQ(ko.hour_cycle, HourCycle::h12);
}

// The hour letter outside quotes decides. In the second pattern the quoted h is skipped and H
// gives h23. In the third the doubled quote is an apostrophe inside the quoted text, so the k of
// "clock" must not count as h24 and K gives h11. A pattern without an hour letter gives nullopt.
TEST(LayoutLearning, HourLetterOfAPattern) {
  EXPECT_EQ(pattern_hour_cycle("h:mm a"), HourCycle::h12);
  EXPECT_EQ(pattern_hour_cycle("'h' H:mm"), HourCycle::h23);
  EXPECT_EQ(pattern_hour_cycle("'o''clock' K"), HourCycle::h11);
  EXPECT_EQ(pattern_hour_cycle("kk:mm"), HourCycle::h24);
  EXPECT_EQ(pattern_hour_cycle("y-MM-dd"), std::nullopt);
}

}  // namespace
}  // namespace velto::i18n::parse
