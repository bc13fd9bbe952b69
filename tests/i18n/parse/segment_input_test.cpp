/*
 * Checks input typed into separate boxes for the parts of a date or time. A layout says which
 * fields exist and whether months have names; parse_date_segments and parse_time_segments read the
 * boxes against it and give a field map, which outcome turns into one line of text. The layouts
 * are built by hand, so the cases do not depend on locale data. Digits stay as typed in the map,
 * so "05" remains "05".
 */
#include "i18n/parse/segment_input.h"

#include <gtest/gtest.h>

#include <string>

#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

using testing::english_symbols;
using testing::outcome;

TemporalInputLayout numeric_date() {
  TemporalInputLayout l;
  l.fields = {TemporalField::month, TemporalField::day, TemporalField::year};
  // There is one literal more than there are fields: entry i stands before field i, and the last
  // one follows the final field.
  l.literals = {"", "/", "/", ""};
  return l;
}

TemporalInputLayout named_date() {
  TemporalInputLayout l = numeric_date();
  l.numeric_month = false;
  // Each name maps to a list of month numbers; two names are enough for these cases.
  l.month_names = {{"Feb", {2}}, {"Mar", {3}}};
  return l;
}

// An optional field is pushed together with the literal before it, and the closing "" comes last,
// which keeps literals one longer than fields. With both flags on, four fields get "", ":", ":", "
// " and "".
TemporalInputLayout time_layout(bool seconds, bool period) {
  TemporalInputLayout l;
  l.fields = {TemporalField::hour, TemporalField::minute};
  l.literals = {"", ":"};
  if (seconds) {
    l.fields.push_back(TemporalField::second);
    l.literals.push_back(":");
  }
  if (period) {
    l.fields.push_back(TemporalField::day_period);
    l.literals.push_back(" ");
    l.day_periods = {{"AM", DayPeriod::am}, {"PM", DayPeriod::pm}};
  }
  l.literals.push_back("");
  return l;
}

TEST(DateSegments, DigitsAndMonthNames) {
  const auto s = english_symbols();
  // Boxes are not trimmed, so "2024 " and " 5" fail on the space, yet a left-to-right mark inside
  // the year is dropped. A layout with month names still takes "3". "Mar." matches a name and
  // trips on what follows it, while "Ma" matches none.
  struct Case {
    TemporalInputLayout layout;
    const char *year, *month, *day;
    const char* outcome;
  } cases[] = {
      {numeric_date(), "2024", "3", "5", "year=2024 month=3 day=5"},
      {numeric_date(), "24", "3", "5", "year=24 month=3 day=5"},
      {numeric_date(), "202400", "3", "5", "invalid date_field_too_long"},
      {numeric_date(), "2024 ", "3", "5", "invalid foreign_or_invalid_digit"},
      {numeric_date(), "2024", "3", " 5", "invalid foreign_or_invalid_digit"},
      {numeric_date(), "2024", "3", "", "incomplete missing_date_field"},
      {numeric_date(), "2024", "3x", "5", "invalid foreign_or_invalid_digit"},
      {numeric_date(),
       "2\xe2\x80\x8e"
       "024",
       "3", "5", "year=2024 month=3 day=5"},
      {named_date(), "2024", "Mar", "5", "year=2024 month=3 day=5"},
      {named_date(), "2024", "3", "5", "year=2024 month=3 day=5"},
      {named_date(), "2024", "Mar.", "5", "invalid trailing_month_input"},
      {named_date(), "2024", "", "5", "incomplete missing_month_name"},
      {named_date(), "2024", "Ma", "5", "invalid unknown_month_name"},
      {named_date(), "2024",
       "\xe2\x80\x8f"
       "Feb",
       "5", "year=2024 month=2 day=5"},
      {named_date(), "2024", "Feb\xe2\x80\xae", "5", "invalid bidi_control"},
      {named_date(), "x", "Feb", "y", "invalid foreign_or_invalid_digit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(parse_date_segments(c.layout, s, c.year, c.month, c.day)), c.outcome)
        << c.year << "|" << c.month << "|" << c.day;
  }
  // Puts U+202E, a direction override, in one box at a time, so a check missing from a single box
  // would show.
  for (const char* field : {"year", "month", "day"}) {
    const std::string bad = "1\xe2\x80\xae";
    const std::string y = std::string(field) == "year" ? bad : "2024";
    const std::string m = std::string(field) == "month" ? bad : "3";
    const std::string d = std::string(field) == "day" ? bad : "5";
    EXPECT_EQ(outcome(parse_date_segments(numeric_date(), s, y, m, d)), "invalid bidi_control") << field;
  }
}

TEST(TimeSegments, SecondsAndDayPeriodsAsTheLayoutShowsThem) {
  const auto s = english_symbols();
  using Opt = std::optional<std::string_view>;
  // When the layout shows seconds, an absent second and an empty one differ: nullopt gives
  // missing_second, "" gives missing_date_field. When it shows none, "" counts as nothing typed
  // and "7" is unexpected. A day period that is due is missing either way, as nullopt or as "".
  struct Case {
    TemporalInputLayout layout;
    const char *hour, *minute;
    Opt second, period;
    const char* outcome;
  } cases[] = {
      {time_layout(true, true), "1", "05", "09", "PM", "hour=1 minute=05 second=09 dayPeriod=pm"},
      {time_layout(true, false), "13", "05", std::nullopt, std::nullopt, "incomplete missing_second"},
      {time_layout(true, false), "13", "05", "", std::nullopt, "incomplete missing_date_field"},
      {time_layout(false, false), "13", "05", "7", std::nullopt, "invalid unexpected_second"},
      {time_layout(false, false), "13", "05", "", "", "hour=13 minute=05"},
      {time_layout(false, false), "13", "05", std::nullopt, std::nullopt, "hour=13 minute=05"},
      {time_layout(false, true), "1", "05", std::nullopt, std::nullopt, "incomplete missing_day_period"},
      {time_layout(false, true), "1", "05", std::nullopt, "", "incomplete missing_day_period"},
      {time_layout(false, true), "1", "05", std::nullopt, "PM ", "invalid trailing_day_period_input"},
      {time_layout(false, true), "1", "05", std::nullopt, "pm", "invalid unknown_day_period"},
      {time_layout(false, true), "1", "05", std::nullopt, "\xe2\x81\xa6PM", "invalid bidi_control"},
      {time_layout(false, false), "1", "05", std::nullopt, "PM", "invalid unexpected_day_period"},
      {time_layout(false, false), "1", "", std::nullopt, std::nullopt, "incomplete missing_date_field"},
      {time_layout(true, false), "1\xe2\x80\xae", "05", "x", std::nullopt, "invalid bidi_control"},
      {time_layout(true, false), "1", "05", "0\xe2\x80\xae", std::nullopt, "invalid bidi_control"},
  };
  // Where two boxes are bad the hour comes first: the forbidden character there is reported
  // although the second holds "x".
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(parse_time_segments(c.layout, s, c.hour, c.minute, c.second, c.period)), c.outcome)
        << c.hour << "|" << c.minute << "|" << c.second.value_or("None") << "|" << c.period.value_or("None");
  }
  // The hour and minute are read even when the layout shows no minute.
  TemporalInputLayout hours_only;
  hours_only.fields = {TemporalField::hour};
  hours_only.literals = {"", ""};
  EXPECT_EQ(outcome(parse_time_segments(hours_only, s, "7", "", std::nullopt, std::nullopt)),
            "incomplete missing_date_field");
}

}  // namespace
}  // namespace velto::i18n::parse
