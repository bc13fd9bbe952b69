/*
 * Checks how a typed text is split into date and time fields along a layout, and what is reported
 * when it does not fit. The layouts are built by hand: their literals stand before, between and
 * after the fields, so there is one more literal than there are fields. expect_scans runs the
 * inputs through scan_temporal_text and compares a one-line summary, which holds either the fields
 * or a state (incomplete, invalid, ambiguous) with its kind. Incomplete means that more typing
 * could still make the text fit. The last test calls the scanners for single fields directly.
 */
#include "i18n/parse/temporal_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "i18n/parse/error_kinds.h"
#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

using testing::english_symbols;
using testing::outcome;

// The day comes first, so 05/03/2024 is the fifth of March. The empty first and last literals mean
// that nothing may surround the fields.
TemporalInputLayout slash_dates() {
  TemporalInputLayout l;
  l.fields = {TemporalField::day, TemporalField::month, TemporalField::year};
  l.literals = {"", "/", "/", ""};
  return l;
}

TemporalInputLayout month_name_dates() {
  TemporalInputLayout l;
  l.fields = {TemporalField::month, TemporalField::day, TemporalField::year};
  l.literals = {"", " ", ", ", ""};
  l.numeric_month = false;
  // "J" stands for three months, which makes it ambiguous, and "Mar" is the beginning of "March",
  // which makes the choice of the longer name visible.
  l.month_names = {{"J", {1, 6, 7}}, {"Mar", {3}}, {"March", {3}}, {"May", {5}}};
  return l;
}

TemporalInputLayout clock_times() {
  TemporalInputLayout l;
  l.fields = {TemporalField::hour, TemporalField::minute, TemporalField::second, TemporalField::day_period};
  l.literals = {"", ":", ":", "\xe2\x80\xaf", ""};  // U+202F before the day period
  l.day_periods = {{"AM", DayPeriod::am}, {"PM", DayPeriod::pm}};
  return l;
}

struct Case {
  std::string input;
  std::string outcome;
};

// The symbols decide which digits are accepted. The input is added to the failure message, since
// one call runs many cases.
void expect_scans(const TemporalInputLayout& layout, const std::vector<Case>& cases,
                  const number::NumberInputSymbols& symbols = english_symbols()) {
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(scan_temporal_text(layout, c.input, symbols)), c.outcome) << "input: " << c.input;
  }
}

// Day and month take up to two digits and the year up to five: 12345 passes, 123456 is too long,
// and so is 005 as a day. "05/03" stops where a separator is due, while "05/03/" has the separator
// and lacks the year, hence the two different kinds. Leading zeros are kept in the result.
TEST(TemporalScan, NumericDayMonthYear) {
  // The right-to-left mark U+200F is skipped, even between the digits of a year, but the embedding
  // and isolate controls U+202A and U+2066 are refused at either end. The literals are split after
  // an escape because a hex escape would otherwise swallow the digits that follow it.
  expect_scans(slash_dates(), {
                                  {"05/03/2024", "year=2024 month=03 day=05"},
                                  {"5/3/2024", "year=2024 month=3 day=5"},
                                  {"05/03/12345", "year=12345 month=03 day=05"},
                                  {"05/03/123456", "invalid date_field_too_long"},
                                  {"05/03", "incomplete unfinished_date_separator"},
                                  {"05/03/", "incomplete missing_date_field"},
                                  {"", "incomplete missing_date_field"},
                                  {"05-03-2024", "invalid wrong_date_separator"},
                                  {"05/03/2024 ", "invalid trailing_temporal_input"},
                                  {"005/03/2024", "invalid date_field_too_long"},
                                  {"x5/03/2024", "invalid foreign_or_invalid_digit"},
                                  {" 05/03/2024", "invalid foreign_or_invalid_digit"},
                                  {"05/\xe2\x80\x8f"
                                   "03/2\xe2\x80\x8f"
                                   "024",
                                   "year=2024 month=03 day=05"},
                                  {"\xe2\x81\xa6"
                                   "05/03/2024",
                                   "invalid bidi_control"},
                                  {"05/03/2024\xe2\x80\xaa", "invalid bidi_control"},
                              });
}

TEST(TemporalScan, LocaleDigitsOnly) {
  auto arabic = english_symbols();
  // The Arabic-Indic digits are the byte 0xD9 followed by 0xA0 to 0xA9, so 5 becomes D9 A5. The
  // scanned fields come out in ASCII digits.
  for (int i = 0; i < 10; ++i)
    arabic.digits[static_cast<std::size_t>(i)] = std::string("\xd9") + static_cast<char>(0xa0 + i);
  expect_scans(slash_dates(),
               {{"05/03/2024", "invalid foreign_or_invalid_digit"},
                {"\xd9\xa5/\xd9\xa3/\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4", "year=2024 month=3 day=5"}},
               arabic);
  // The opposite direction: with English symbols, a single Arabic digit is enough to refuse the
  // text.
  expect_scans(slash_dates(), {{"\xd9\xa5/3/2024", "invalid foreign_or_invalid_digit"}});
}

// "March 5" fits both "Mar" and "March". The longer one must win, or "ch" would be left where the
// space is due. Names are compared with their case, and a mere beginning such as "Ma" is unknown.
// After a complete "Mar" the missing space is unfinished, whereas a dot in its place is wrong.
TEST(TemporalScan, MonthNames) {
  expect_scans(month_name_dates(), {
                                       {"March 5, 2024", "year=2024 month=3 day=5"},
                                       {"Mar 5, 2024", "year=2024 month=3 day=5"},
                                       {"May 5, 2024", "year=2024 month=5 day=5"},
                                       {"Ma 5, 2024", "invalid unknown_month_name"},
                                       {"mar 5, 2024", "invalid unknown_month_name"},
                                       {"J 5, 2024", "ambiguous ambiguous_month_name"},
                                       {"", "incomplete missing_month_name"},
                                       {"Mar", "incomplete unfinished_date_separator"},
                                       {"Mar. 5, 2024", "invalid wrong_date_separator"},
                                   });
}

// The hour is passed on as typed: 1 PM stays hour=1 with pm, and 12 AM stays 12. Separators are
// compared by bytes, so the first two of the three bytes of U+202F count as unfinished and not as
// wrong.
TEST(TemporalScan, ClockWithDayPeriod) {
  expect_scans(clock_times(), {
                                  {"1:05:09\xe2\x80\xaf"
                                   "PM",
                                   "hour=1 minute=05 second=09 dayPeriod=pm"},
                                  {"12:00:00\xe2\x80\xaf"
                                   "AM",
                                   "hour=12 minute=00 second=00 dayPeriod=am"},
                                  {"1:05:09\xe2\x80\xaf"
                                   "pm",
                                   "invalid unknown_day_period"},
                                  {"1:05:09 PM", "invalid wrong_date_separator"},  // a space is not U+202F
                                  {"1:05:09\xe2\x80\xaf", "incomplete missing_day_period"},
                                  {"13:47", "incomplete unfinished_date_separator"},
                                  {"1:05:09\xe2\x80", "incomplete unfinished_date_separator"},
                              });
}

// A literal after the last field is required too: without the closing day sign the date is
// incomplete, though all three numbers are there.
TEST(TemporalScan, LayoutEndingWithASeparator) {
  TemporalInputLayout l;
  l.fields = {TemporalField::year, TemporalField::month, TemporalField::day};
  l.literals = {"", "\xe5\xb9\xb4", "\xe6\x9c\x88", "\xe6\x97\xa5"};  // 2024年3月5日
  expect_scans(l, {{"2024\xe5\xb9\xb4"
                    "3\xe6\x9c\x88"
                    "5",
                    "incomplete unfinished_date_separator"},
                   {"2024\xe5\xb9\xb4"
                    "3\xe6\x9c\x88"
                    "5\xe6\x97\xa5",
                    "year=2024 month=3 day=5"}});
}

TEST(TemporalScan, FieldScanners) {
  const LocaleDigits digits(english_symbols());
  // The limit of two digits does not cut a longer run: "12ab" gives "12" and leaves "ab", but
  // "123" is refused instead of being read as 12 with a rest of 3.
  const auto read = scan_date_field("12ab", digits, 2);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value->text, "12");
  EXPECT_EQ(read.value->rest, "ab");
  EXPECT_EQ(scan_date_field("123", digits, 2).error, invalid(kind::date_field_too_long));
  EXPECT_EQ(scan_date_field("", digits, 2).error, incomplete(kind::missing_date_field));

  // The periods are swapped on purpose, so the result tells which entry matched: pm can only come
  // from "am", although "a" is listed first and fits as well.
  const std::vector<DayPeriodEntry> periods = {{"a", DayPeriod::am}, {"am", DayPeriod::pm}};
  EXPECT_EQ(match_day_period(periods, "am!").value->text, "pm");  // the longer text wins
  EXPECT_EQ(match_day_period(periods, "").error, incomplete(kind::missing_day_period));
}

}  // namespace
}  // namespace velto::i18n::parse
