/*
 * Checks the step that turns scanned field texts into a real date or time. A field map goes in,
 * with an optional start for two-digit years or an optional hour cycle and, for dates, a formatter
 * that supplies the calendar; out comes an ISO value or a fault with its state. Small helpers
 * build the maps and the expected text, so the tables read as input and outcome. Dates and times
 * are tested alone first, then together.
 */
#include "i18n/parse/temporal_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

// A failed build is recorded but does not stop the test, and the pointer returned is then null.
std::unique_ptr<temporal::TemporalFormatter> date_formatter(const std::string& tag) {
  auto built = temporal::TemporalFormatter::build(testing::parsed_locale(tag), temporal::TemporalKind::date,
                                                  ProfileLength::Short);
  EXPECT_TRUE(built.formatter) << tag << ": " << built.error;
  return std::move(built.formatter);
}

TemporalFieldMap date_map(const char* year, const char* month, const char* day) {
  TemporalFieldMap m;
  // A null leaves the field unset, which is how the cases ask for a missing field.
  if (year) m.set(TemporalField::year, year);
  if (month) m.set(TemporalField::month, month);
  if (day) m.set(TemporalField::day, day);
  return m;
}

std::string shown(const DateParseResult& r) { return write_date_parse_result(r); }

std::string date_json(int y, int m, int d) {
  return R"({"state":"valid","value":{"year":)" + std::to_string(y) + R"(,"month":)" + std::to_string(m) +
         R"(,"day":)" + std::to_string(d) + R"(},"error":null})";
}
std::string fault(const char* state, const char* k) {
  return std::string(R"({"state":")") + state + R"(","value":null,"error":")" + k + "\"}";
}

TEST(DateFieldChecks, GregorianDates) {
  const auto en = date_formatter("en");
  // From 1950 the window runs to 2049, so "49" is 2049 and "50" is 1950; from 1 it runs to 100, so
  // "00" is 100 and "01" is 1. One or three digits stay incomplete even with a window. The year is
  // judged before a missing month, as "24" alone shows. "99999999999" is a field fault, while
  // "10000" is read as a year and then found out of range.
  struct Case {
    const char *year, *month, *day;
    // First ISO year of the hundred-year window for two-digit years; without it, "24" is
    // incomplete.
    std::optional<std::int32_t> start;
    std::string json;
  } cases[] = {
      {"2024", "3", "5", std::nullopt, date_json(2024, 3, 5)},
      {"0024", "03", "05", std::nullopt, date_json(24, 3, 5)},
      {"0001", "1", "1", std::nullopt, date_json(1, 1, 1)},
      {"0000", "1", "1", std::nullopt, fault("invalid", "date_out_of_range")},
      {"10000", "1", "1", std::nullopt, fault("invalid", "date_out_of_range")},
      {"99999", "12", "31", std::nullopt, fault("invalid", "date_out_of_range")},
      {"2023", "2", "29", std::nullopt, fault("invalid", "invalid_date")},
      {"2024", "2", "29", std::nullopt, date_json(2024, 2, 29)},
      {"2024", "4", "31", std::nullopt, fault("invalid", "invalid_date")},
      {"2024", "13", "1", std::nullopt, fault("invalid", "invalid_date")},
      {"2024", "0", "1", std::nullopt, fault("invalid", "invalid_date")},
      {"2024", "1", "0", std::nullopt, fault("invalid", "invalid_date")},
      {"1582", "10", "10", std::nullopt, date_json(1582, 10, 10)},  // proleptic: no Julian gap
      {nullptr, "1", "1", std::nullopt, fault("incomplete", "missing_temporal_field")},
      {"2024", nullptr, "1", std::nullopt, fault("incomplete", "missing_temporal_field")},
      {"2024", "1", nullptr, std::nullopt, fault("incomplete", "missing_temporal_field")},
      {"24", nullptr, nullptr, std::nullopt, fault("incomplete", "year_requires_four_digits")},
      {"2", "1", "1", 1950, fault("incomplete", "year_requires_four_digits")},
      {"202", "1", "1", 1950, fault("incomplete", "year_requires_four_digits")},
      {"24", "1", "1", 1950, date_json(2024, 1, 1)},
      {"49", "1", "1", 1950, date_json(2049, 1, 1)},
      {"50", "1", "1", 1950, date_json(1950, 1, 1)},
      {"99", "1", "1", 1950, date_json(1999, 1, 1)},
      {"00", "1", "1", 2000, date_json(2000, 1, 1)},
      {"99", "1", "1", 2000, date_json(2099, 1, 1)},
      {"99", "1", "1", 9900, date_json(9999, 1, 1)},
      {"00", "1", "1", 1, date_json(100, 1, 1)},
      {"01", "1", "1", 1, date_json(1, 1, 1)},
      {"2024", "x", "1", std::nullopt, fault("invalid", "date_field_out_of_range")},
      {"99999999999", "1", "1", std::nullopt, fault("invalid", "date_field_out_of_range")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(check_date_fields(date_map(c.year, c.month, c.day), c.start, *en)), c.json)
        << (c.year ? c.year : "-") << "/" << (c.month ? c.month : "-") << "/" << (c.day ? c.day : "-");
  }
}

TEST(DateFieldChecks, OtherCalendarsGiveIsoDates) {
  const auto th = date_formatter("th-TH");
  ASSERT_EQ(th->calendar(), temporal::CalendarKind::buddhist);
  // Buddhist years run 543 ahead, so 2567 is 2024. In the next check 2566 is 2023, which has no 29
  // February.
  EXPECT_EQ(shown(check_date_fields(date_map("2567", "3", "5"), std::nullopt, *th)), date_json(2024, 3, 5));
  EXPECT_EQ(shown(check_date_fields(date_map("2566", "2", "29"), std::nullopt, *th)), fault("invalid", "invalid_date"));

  const auto coptic = date_formatter("en-u-ca-coptic");
  // The Coptic year ends with a thirteenth month of five or six days, so month 13 is accepted here
  // and day 7 below is not.
  EXPECT_EQ(shown(check_date_fields(date_map("1740", "13", "5"), std::nullopt, *coptic)), date_json(2024, 9, 10));
  EXPECT_EQ(shown(check_date_fields(date_map("1740", "13", "7"), std::nullopt, *coptic)),
            fault("invalid", "invalid_date"));
  const auto persian = date_formatter("fa");
  // The Persian year begins in March, so its first day lands in the third ISO month.
  EXPECT_EQ(shown(check_date_fields(date_map("1403", "1", "1"), std::nullopt, *persian)), date_json(2024, 3, 20));
}

// The window start is an ISO year: Thai "30" from 1950 is Buddhist 2530,
// ISO 1987 (read as a Buddhist year directly it was ISO 1387).
TEST(DateFieldChecks, TwoDigitYearWindowsFollowTheCalendar) {
  const auto th = date_formatter("th-TH");
  // ISO 1950 is Buddhist 2493, so the window is 2493 to 2592: "30" is 2530 or ISO 1987, "67" is
  // 2567 or 2024, and "93" is the first year, 1950.
  EXPECT_EQ(shown(check_date_fields(date_map("30", "11", "23"), 1950, *th)), date_json(1987, 11, 23));
  EXPECT_EQ(shown(check_date_fields(date_map("67", "3", "5"), 1950, *th)), date_json(2024, 3, 5));
  EXPECT_EQ(shown(check_date_fields(date_map("93", "1", "1"), 1950, *th)), date_json(1950, 1, 1));
}

TemporalFieldMap time_map(const char* h, const char* m, const char* s = nullptr, const char* period = nullptr) {
  TemporalFieldMap map;
  if (h) map.set(TemporalField::hour, h);
  if (m) map.set(TemporalField::minute, m);
  if (s) map.set(TemporalField::second, s);
  if (period) map.set(TemporalField::day_period, period);
  return map;
}

// Numbers are not padded, so 13:05:09 shows as "13:5:9"; the error is read only when there is no
// value.
std::string time_of(const TimeParseResult& r) {
  if (!r.is_valid()) return std::string(json_name(r.state)) + " " + std::string(*r.error);
  return std::to_string(r.value->hour) + ":" + std::to_string(r.value->minute) + ":" + std::to_string(r.value->second);
}

TEST(TimeFieldChecks, TwelveAndTwentyFourHourClocks) {
  // With a day period and no cycle the hour must be 1 to 12: 12 am becomes 0, 12 pm stays 12 and 1
  // pm becomes 13. The period "other" leaves 11 as it is. A bad hour is hour_out_of_range beside a
  // day period and time_field_out_of_range without one. An unset second counts as 0.
  struct Case {
    TemporalFieldMap fields;
    // Decides the range of the hour: h11 takes 11 pm as 23 and refuses 12, h24 turns 24 into 0 and
    // leaves 13 alone, and h23 refuses 24.
    std::optional<HourCycle> cycle;
    const char* outcome;
  } cases[] = {
      {time_map("12", "00", nullptr, "am"), std::nullopt, "0:0:0"},
      {time_map("12", "00", nullptr, "pm"), std::nullopt, "12:0:0"},
      {time_map("1", "05", "09", "pm"), std::nullopt, "13:5:9"},
      {time_map("11", "59", nullptr, "am"), std::nullopt, "11:59:0"},
      {time_map("11", "59", nullptr, "other"), std::nullopt, "11:59:0"},
      {time_map("0", "30", nullptr, "am"), std::nullopt, "invalid hour_out_of_range"},
      {time_map("13", "30", nullptr, "pm"), std::nullopt, "invalid hour_out_of_range"},
      {time_map("24", "00"), std::nullopt, "invalid time_field_out_of_range"},
      {time_map("23", "59", "59"), std::nullopt, "23:59:59"},
      {time_map("23", "60"), std::nullopt, "invalid time_field_out_of_range"},
      {time_map("23", "59", "60"), std::nullopt, "invalid time_field_out_of_range"},
      {time_map(nullptr, "30"), std::nullopt, "incomplete missing_temporal_field"},
      {time_map("3", nullptr), std::nullopt, "incomplete missing_temporal_field"},
      // The layout's own hour letter: K counts 0..11, k writes midnight as 24.
      {time_map("0", "30", nullptr, "am"), HourCycle::h11, "0:30:0"},
      {time_map("11", "30", nullptr, "pm"), HourCycle::h11, "23:30:0"},
      {time_map("12", "30", nullptr, "pm"), HourCycle::h11, "invalid hour_out_of_range"},
      {time_map("24", "30"), HourCycle::h24, "0:30:0"},
      {time_map("13", "30"), HourCycle::h24, "13:30:0"},
      {time_map("25", "30"), HourCycle::h24, "invalid time_field_out_of_range"},
      {time_map("24", "30"), HourCycle::h23, "invalid time_field_out_of_range"},
  };
  for (const auto& c : cases) {
    const auto r = check_time_fields(c.fields, c.cycle);
    EXPECT_EQ(time_of(r), c.outcome) << *c.fields.get(TemporalField::minute);
    if (r.is_valid()) {
      EXPECT_EQ(r.value->nanosecond, 0u);
    }
  }
}

TEST(DateTimeFieldChecks, DateFaultComesFirst) {
  const auto en = date_formatter("en");
  auto both_bad = date_map("2023", "2", "29");
  // Both halves are wrong, 29 February 2023 and hour 25, and only the date fault is reported.
  both_bad.merge(time_map("25", "00"));
  EXPECT_EQ(write_datetime_parse_result(check_datetime_fields(both_bad, std::nullopt, *en)),
            fault("invalid", "invalid_date"));
  auto time_bad = date_map("2024", "2", "29");
  // The same bad hour beside a good date shows that the time is checked too.
  time_bad.merge(time_map("25", "00"));
  EXPECT_EQ(write_datetime_parse_result(check_datetime_fields(time_bad, std::nullopt, *en)),
            fault("invalid", "time_field_out_of_range"));
  auto good = date_map("2024", "2", "29");
  good.merge(time_map("1", "02", nullptr, "pm"));
  EXPECT_EQ(write_datetime_parse_result(check_datetime_fields(good, std::nullopt, *en)),
            R"({"state":"valid","value":{"year":2024,"month":2,"day":29,"hour":13,"minute":2,"second":0,)"
            R"("nanosecond":0},"error":null})");
}

}  // namespace
}  // namespace velto::i18n::parse
