/*
 * Checks the exact text or error that the number, percent, currency, relative-time and unit
 * formatters give for decimal values passed as strings. The tests share one registry of named
 * profiles and run tables of cases through a formatter, and outcome() flattens text and error
 * alike into one string to compare. Several rows are wrong in more than one way at once: the error
 * they expect fixes which check runs first, so reordering the checks in a formatter breaks them.
 */
#include <gtest/gtest.h>

#include <string>

#include "i18n/number/number_format.h"
#include "i18n/value_format/number_values.h"

namespace velto::i18n::value_format {
namespace {

// The profile names are lower case on purpose: rows that ask for "Plain" or "PCT" rely on the
// lookup being case-sensitive.
struct Registry {
  FormatRegistrySpec spec;
  Registry() {
    spec.number.insert_or_assign("plain", NumberProfile{});
    spec.percent.insert_or_assign("pct", PercentProfile{});
    spec.currency.insert_or_assign("money", EmptyProfile{});
    spec.relative_time.insert_or_assign("days", RelativeTimeProfile{});
    spec.unit.insert_or_assign("long", UnitProfile{UnitWidth::Long});
    spec.unit.insert_or_assign("short", UnitProfile{UnitWidth::Short});
    spec.unit.insert_or_assign("narrow", UnitProfile{UnitWidth::Narrow});
  }
};

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and the tests read the same profiles.
const FormatRegistrySpec& registry() {
  static const Registry r;
  return r.spec;
}

// Gives the text on success and "CODE: message" on failure, so one expected string covers both.
std::string outcome(const I18nResult<std::string>& r) {
  return r ? r.value() : r.error().code + ": " + r.error().message;
}

// The extra field holds the currency code, the relative-time unit or the unit ID, and stays empty
// in the number and percent tables.
struct Case {
  std::string locale, profile, value, extra, expect;
};

// Digits survive as typed, so "1.50" keeps its last zero and "007" its leading ones, while "1e3"
// is expanded and grouped to "1,000". The last row pairs an unknown profile with a bad value and
// expects the profile error.
TEST(FormatNumber, KeepsTypedDigits) {
  const Case cases[] = {
      {"en", "plain", "1.50", "", "1.50"},
      {"en", "plain", "007", "", "007"},
      {"en", "plain", "1e3", "", "1,000"},
      {"en", "plain", "-0", "", "-0"},
      {"en", "plain", ".5", "", "0.5"},
      {"en", "plain", "1.", "",
       "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"1.\": Failed to parse the input string"},
      {"en", "Plain", "x", "", "I18N_FORMAT_PROFILE_UNKNOWN: unknown number format profile \"Plain\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(number::format_number_with_profile(registry().number, c.locale, c.profile, c.value)), c.expect)
        << c.value;
    // Twice with the kept formatter: the same text or error.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(outcome(format_number_value(registry().number, c.locale, c.profile, c.value)), c.expect) << c.value;
    }
  }
}

// The ratio is scaled by moving the decimal point two places, which keeps trailing zeros: "0.1250"
// gives "12.50%" and "1.000" gives "100.0%". For "1e32766" the result would be 1e32768, and an
// error is expected instead. The "en-" rows fix the order of checks: profile, then locale, then
// value.
TEST(FormatPercent, ScalesTheRatioExactly) {
  const Case cases[] = {
      {"en", "pct", "0.125", "", "12.5%"},
      {"en", "pct", "0.1250", "", "12.50%"},
      {"en", "pct", "1", "", "100%"},
      {"en", "pct", "0", "", "0%"},
      {"en", "pct", "-0.5", "", "-50%"},
      {"en", "pct", "000.5", "", "50%"},
      {"en", "pct", "0.00123", "", "0.123%"},
      {"en", "pct", "1.000", "", "100.0%"},
      {"en", "pct", "1e32766", "", "I18N_PERCENT_VALUE: percent ratio is too large to multiply by 100"},
      {"en", "pct", "", "", "I18N_FORMAT_NUMBER_VALUE: invalid exact decimal \"\": Failed to parse the input string"},
      {"en-", "pct", "", "", "I18N_FORMAT_LOCALE: invalid format locale \"en-\": Invalid subtag"},
      {"en-", "PCT", "", "", "I18N_FORMAT_PROFILE_UNKNOWN: unknown percent format profile \"PCT\""},
      {"ar-u-nu-arab", "pct", "0.5", "", "\u0665\u0660\u066a\u061c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(format_percent_with_profile(registry().percent, c.locale, c.profile, c.value)), c.expect)
        << c.locale << " " << c.value;
  }
  // The sign must follow the numbering system too: Arabic digits go with U+066A, and an ASCII
  // percent sign left in the text would fail here.
  const std::string arab = outcome(format_percent_with_profile(registry().percent, "ar-u-nu-arab", "pct", "0.5"));
  EXPECT_EQ(arab.find('%'), std::string::npos) << arab;
  EXPECT_NE(arab.find("\u066a"), std::string::npos) << arab;
}

// The currency sets the number of decimals: none for JPY, two for USD, three for BHD. Ties round
// away from zero, so 1234.5 JPY gives 1,235 and -0.5 gives -1, where rounding to even would give
// 1,234 and zero. The code is checked after the profile but before the locale and value, as the
// "en-" rows with value "x" show.
TEST(FormatCurrency, RoundsToTheCurrencyDigits) {
  const Case cases[] = {
      {"en", "money", "1234.5", "JPY", "\u00a51,235"},
      {"en", "money", "-0.5", "JPY", "-\u00a51"},
      {"en", "money", "2.345", "USD", "$2.35"},
      {"en", "money", "12", "USD", "$12.00"},
      {"en", "money", "1.2345", "BHD", "BHD\u00a01.235"},
      {"en", "money", "1", "XYZ", "XYZ\u00a01.00"},
      {"en", "money", "1", "usd",
       "I18N_CURRENCY_CODE: currency code must be exactly three uppercase ASCII letters; got \"usd\""},
      {"en-", "money", "x", "US",
       "I18N_CURRENCY_CODE: currency code must be exactly three uppercase ASCII letters; got \"US\""},
      {"en-", "money", "x", "U$D",
       "I18N_CURRENCY_CODE: currency code must be exactly three uppercase ASCII letters; got \"U$D\""},
      {"en-", "money", "x", "USDX",
       "I18N_CURRENCY_CODE: currency code must be exactly three uppercase ASCII letters; got \"USDX\""},
      {"en", "Money", "x", "usd", "I18N_FORMAT_PROFILE_UNKNOWN: unknown currency format profile \"Money\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(format_currency_with_profile(registry().currency, c.locale, c.profile, c.value, c.extra)),
              c.expect)
        << c.value << " " << c.extra;
  }
}

// The sign alone picks past or future, so "-0" reads "0 days ago" while "0" reads "in 0 days". The
// plural follows the written digits: "1" takes "day" but "1.0" takes "days". The unit must be
// exactly "day", and it is checked after the profile and before the locale and value.
TEST(FormatRelativeTime, DaysWithTheNumberAlwaysWritten) {
  const Case cases[] = {
      {"en", "days", "3", "day", "in 3 days"},
      {"en", "days", "-1", "day", "1 day ago"},
      {"en", "days", "1", "day", "in 1 day"},
      {"en", "days", "1.0", "day", "in 1.0 days"},
      {"en", "days", "0", "day", "in 0 days"},
      {"en", "days", "-0", "day", "0 days ago"},
      {"en", "days", "+2", "day", "in 2 days"},
      {"en", "days", "1.5", "day", "in 1.5 days"},
      {"en-", "days", "x", "Day",
       "I18N_RELATIVE_TIME_UNIT: relative-time profile \"days\" requires unit 'day'; got \"Day\""},
      {"en-", "days", "x", "days",
       "I18N_RELATIVE_TIME_UNIT: relative-time profile \"days\" requires unit 'day'; got \"days\""},
      {"en", "Days", "x", "hour", "I18N_FORMAT_PROFILE_UNKNOWN: unknown relative_time format profile \"Days\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        outcome(format_relative_time_with_profile(registry().relative_time, c.locale, c.profile, c.value, c.extra)),
        c.expect)
        << c.value;
  }
}

// The plural form depends on the digits shown, so "1" and "-1" take "meter" but "1.0" takes
// "meters". An ID can fail in two ways: "m/s" or an empty one breaks the spelling rule, while
// "foo" is well spelled but has no data. The spelling is checked before the locale and value,
// though after the profile.
TEST(FormatUnit, PatternsByWidthAndPluralCategory) {
  const Case cases[] = {
      {"en", "long", "1", "meter", "1 meter"},
      {"en", "long", "2", "meter", "2 meters"},
      {"en", "long", "1.0", "meter", "1.0 meters"},
      {"en", "long", "-1", "meter", "-1 meter"},
      {"en", "short", "5", "kilometer-per-hour", "5 km/h"},
      {"de-CH", "long", "2", "meter", "2 Meter"},
      {"en", "long", "1234.5", "byte", "1,234.5 bytes"},
      {"en", "long", "1", "foo",
       "I18N_FORMAT_DATA: could not construct unit profile \"long\": U_MISSING_RESOURCE_ERROR"},
      {"en", "long", "1", "", "I18N_UNIT_ID: unit ID \"\" must use lowercase ASCII letters, digits, and '-'"},
      {"en-", "long", "x", "Meter",
       "I18N_UNIT_ID: unit ID \"Meter\" must use lowercase ASCII letters, digits, and '-'"},
      {"en-", "long", "x", "m/s", "I18N_UNIT_ID: unit ID \"m/s\" must use lowercase ASCII letters, digits, and '-'"},
      {"en-", "long", "x", "meter_per_second",
       "I18N_UNIT_ID: unit ID \"meter_per_second\" must use lowercase ASCII letters, digits, and '-'"},
      {"en", "Long", "x", "Meter", "I18N_FORMAT_PROFILE_UNKNOWN: unknown unit format profile \"Long\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(format_unit_with_profile(registry().unit, c.locale, c.profile, c.value, c.extra)), c.expect)
        << c.locale << " " << c.value << " " << c.extra;
  }
}

}  // namespace
}  // namespace velto::i18n::value_format
