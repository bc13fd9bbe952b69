/*
 * Checks the exact text of decimal, percent, currency and relative time formatting, and the choice
 * of plural category. A test parses a locale and a decimal from text, builds a formatter for the
 * locale and renders the value with it. Percent values are scaled and relative times stripped of
 * their sign by the caller before rendering. Two tests change state that the library shares, the
 * default locale and its allocations, and must put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "i18n/icu/icu_memory.h"
#include "i18n/number/currency.h"
#include "i18n/number/number_symbols.h"
#include "i18n/number/percent.h"
#include "i18n/number/plural.h"
#include "i18n/number/relative_time.h"

namespace velto::i18n::number {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed parse is
// recorded and a default locale returned, so the test runs on.
locale::LocaleId loc(const std::string& tag) {
  auto parsed = locale::parse_locale_id(tag);
  EXPECT_TRUE(parsed.locale.has_value()) << tag;
  return parsed.locale.value_or(locale::LocaleId{});
}

// The decimal keeps leading zeros, trailing zeros and the sign as written, which the expected
// texts below rely on.
decimal::Decimal dec(const std::string& text) {
  auto parsed = decimal::Decimal::parse(text);
  EXPECT_TRUE(parsed.value.has_value()) << text;
  return parsed.value.value_or(decimal::Decimal());
}

// Gives an empty string when the data cannot be loaded, which matches none of the expected texts.
std::string format(const std::string& tag, const std::string& value) {
  auto data = load_decimal_format(loc(tag));
  EXPECT_TRUE(data.data.has_value()) << tag << ": " << data.error;
  return data.data ? data.data->format(dec(value)) : std::string();
}

TEST(DecimalFormatting, WritesLocaleSymbolsAndGrouping) {
  struct Case {
    std::string locale;
    std::string value;
    std::string text;
  };
  // Grouping differs in size and in where it starts: hi-IN groups three digits and then twos, and
  // es leaves 1234 alone but splits 12345. Digits are kept as given, so 0007000 becomes 0,007,000
  // and -0 keeps its sign. The exponent form 1e3 is written out in full, and .5 gains a leading
  // zero.
  const Case cases[] = {
      {"en", "1234567.891", "1,234,567.891"},
      {"de", "1234567.891", "1.234.567,891"},
      {"es", "1234", "1234"},
      {"es", "12345", "12.345"},
      {"fr", "1234567.891", "1\u202f234\u202f567,891"},
      {"hi-IN", "123456789", "12,34,56,789"},
      {"ar-EG", "1234.5", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665"},
      {"en-us", "1e3", "1,000"},
      {"en", "1.50", "1.50"},
      {"en", "007", "007"},
      {"en", "0007000", "0,007,000"},
      {"en", "-0.50", "-0.50"},
      {"en", "-0", "-0"},
      {"en", "+5", "+5"},
      {"en", ".5", "0.5"},
      {"en", "999", "999"},
      {"en", "1000", "1,000"},
      {"de", "-1234.5", "-1.234,5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format(c.locale, c.value), c.text) << c.locale << " " << c.value;
  }
}

TEST(DecimalFormatting, KeepsEveryDigitOfVeryLongValues) {
  // Holds a sign, 2000 integer digits, the point and 2001 fraction digits, 4003 characters in all.
  // Index 1 is the leading 1, 2 to 2000 are zeros and 2001 is the point.
  std::string value(1 + 2000 + 1 + 2001, '5');  // -1000…000.555…5550
  value[0] = '-';
  value[1] = '1';
  std::fill(value.begin() + 2, value.begin() + 2001, '0');
  value[2001] = '.';
  value.back() = '0';
  const std::string text = format("en", value);
  // Must come before the substr below, where size() - 4 would wrap around on a short string.
  ASSERT_GT(text.size(), 4000u);
  EXPECT_EQ(text.substr(0, 7), "-10,000");
  EXPECT_EQ(text.substr(text.size() - 4), "5550");
  // 2000 digits are 666 groups of three with 2 digits left in front, hence 666 commas and a start
  // of -10,000.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 666);
  EXPECT_EQ(text.size(), 1 + 2000 + 666 + 1 + 2001u);
}

TEST(PercentFormatting, PlacesDigitsInThePercentPattern) {
  struct Case {
    std::string locale;
    std::string ratio;
    SignDisplay display;
    std::string text;
  };
  const auto std_ = SignDisplay::standard;
  const auto exp_ = SignDisplay::explicit_sign;
  // A plus written in the input is shown even with the standard display, while the explicit
  // display adds one to an unsigned value. The pattern decides where the sign goes: in front for
  // tr, after a no-break space for de and fr.
  const Case cases[] = {
      {"en", "0.125", std_, "12.5%"},   {"en", "0.1250", std_, "12.50%"},
      {"en", "1", std_, "100%"},        {"en", "0", std_, "0%"},
      {"en", "-0.5", std_, "-50%"},     {"en", "000.5", std_, "50%"},
      {"en", "0.5", exp_, "+50%"},      {"en", "-0.5", exp_, "-50%"},
      {"en", "+0.5", std_, "+50%"},     {"en", "123.45678", std_, "12,345.678%"},
      {"de", "0.5", std_, "50\u00a0%"}, {"fr", "-0.5", std_, "-50\u00a0%"},
      {"tr", "0.5", std_, "%50"},
  };
  for (const auto& c : cases) {
    auto built = build_percent_formatter(loc(c.locale), c.display);
    ASSERT_TRUE(built.formatter.has_value()) << c.locale << ": " << built.error;
    decimal::Decimal value = dec(c.ratio);
    // Rendering adds the percent sign but does not multiply, so the ratio is scaled first:
    // 123.45678 becomes 12345.678 and is then written as 12,345.678%.
    ASSERT_TRUE(scale_ratio_to_percent(value)) << c.ratio;
    EXPECT_EQ(render_percent_text(*built.formatter, value), c.text) << c.locale << " " << c.ratio;
  }
}

TEST(PercentFormatting, UsesTheArabicPercentSignForArabSystems) {
  auto built = build_percent_formatter(loc("ar-u-nu-arab"), SignDisplay::standard);
  ASSERT_TRUE(built.formatter.has_value()) << built.error;
  const auto& number = built.formatter->number.symbols;
  // The sign is swapped in a separate step after rendering, chosen by the numbering system that
  // the formatter settled on.
  const std::string text =
      localize_percent_sign(render_percent_text(*built.formatter, dec("12")), number.numbering_system);
  EXPECT_EQ(text.find('%'), std::string::npos) << text;
  EXPECT_NE(text.find("\u066a"), std::string::npos) << text;

  EXPECT_EQ(localize_percent_sign("12%", "arab"), "12\u066a");
  EXPECT_EQ(localize_percent_sign("12%", "arabext"), "12\u066a");
  EXPECT_EQ(localize_percent_sign("12%", "latn"), "12%");
  // The numbering system is matched by exact case, so Arab leaves the text alone.
  EXPECT_EQ(localize_percent_sign("12%", "Arab"), "12%");
}

TEST(PercentScaling, MovesThePointAndRefusesOverflow) {
  // Moving the point two places uses up two fraction digits: 0.1250 keeps the last two and gives
  // 12.50, while 0.5 has just one and needs a zero to reach 50. Leading zeros go, so 000.5 also
  // gives 50.
  const std::string cases[][2] = {{"0.1250", "12.50"}, {"1.000", "100.0"},   {"0.5", "50"},
                                  {"000.5", "50"},     {"0.00123", "0.123"}, {"-0.5", "-50"}};
  for (const auto& c : cases) {
    decimal::Decimal d = dec(c[0]);
    ASSERT_TRUE(scale_ratio_to_percent(d)) << c[0];
    EXPECT_EQ(d.plain_text(), c[1]) << c[0];
  }
  // Scaling would raise the exponent to 32768, and this is reported by returning false, so callers
  // must check the result. A zero with the same exponent is accepted, and its plain text is simply
  // 0.
  decimal::Decimal big = dec("1e32766");
  EXPECT_FALSE(scale_ratio_to_percent(big));
  decimal::Decimal zero = dec("0e32766");
  ASSERT_TRUE(scale_ratio_to_percent(zero));
  EXPECT_EQ(zero.plain_text(), "0");
}

TEST(CurrencyFormatting, UsesThePatternSymbolAndMonetarySeparators) {
  struct Case {
    std::string locale;
    std::string code;
    std::string amount;
    std::string text;
  };
  // The same currency can look different by locale: JPY has the narrow yen sign in en and the
  // full-width one in ja. A code without a symbol, like XYZ, is written itself, followed by a
  // no-break space. The amounts already have the number of fraction digits their currency uses.
  const Case cases[] = {
      {"en", "USD", "1234.50", "$1,234.50"},
      {"en", "USD", "-2.35", "-$2.35"},
      {"en", "JPY", "1235", "\u00a51,235"},
      {"ja", "JPY", "-1", "-\uffe51"},
      {"de", "EUR", "1234.50", "1.234,50\u00a0\u20ac"},
      {"en", "XYZ", "12.00", "XYZ\u00a012.00"},
      {"en-IN", "INR", "1234567.00", "\u20b912,34,567.00"},
  };
  for (const auto& c : cases) {
    auto built = build_currency_formatter(loc(c.locale), c.code);
    ASSERT_TRUE(built.formatter.has_value()) << c.locale << ": " << built.error;
    EXPECT_EQ(render_currency_text(*built.formatter, dec(c.amount)), c.text) << c.locale << " " << c.amount;
  }
}

TEST(CurrencyFraction, ReadsTheCldrDigits) {
  struct Case {
    std::string code;
    int digits;
  };
  // XYZ is not a real currency and falls back to 2 digits.
  const Case cases[] = {{"JPY", 0}, {"KRW", 0}, {"ISK", 0}, {"BHD", 3}, {"KWD", 3},
                        {"CLF", 4}, {"USD", 2}, {"CHF", 2}, {"XYZ", 2}};
  for (const auto& c : cases) {
    const auto f = currency_fraction(c.code);
    EXPECT_EQ(f.digits, c.digits) << c.code;
    EXPECT_EQ(f.rounding, 0u) << c.code;
  }
}

TEST(RelativeTimeFormatting, PicksPatternBySignAndPluralCategory) {
  struct Case {
    std::string locale;
    std::string value;
    std::string text;
  };
  // The sign alone chooses between future and past, so -0 gives 0 days ago. The plural follows the
  // digits as written: 1 is a day, but 1.0 takes the form days because its fraction is visible.
  const Case cases[] = {
      {"en", "3", "in 3 days"},     {"en", "-1", "1 day ago"},    {"en", "0", "in 0 days"},
      {"en", "-0", "0 days ago"},   {"en", "1.5", "in 1.5 days"}, {"en", "1", "in 1 day"},
      {"en", "1.0", "in 1.0 days"}, {"en", "+1", "in 1 day"},     {"en", "-1234", "1,234 days ago"},
      {"de", "2", "in 2 Tagen"},    {"de-CH", "-1", "vor 1 Tag"},
  };
  for (const auto& c : cases) {
    auto built = build_relative_time_formatter(loc(c.locale));
    ASSERT_TRUE(built.formatter.has_value()) << c.locale << ": " << built.error;
    decimal::Decimal value = dec(c.value);
    // The sign has to be read before the next line clears it; otherwise -1 would be rendered as in
    // 1 day.
    const bool negative = value.is_negative();
    value.set_sign(decimal::Sign::none);
    EXPECT_EQ(render_relative_time_text(*built.formatter, value, negative), c.text) << c.locale << " " << c.value;
  }
}

// Makes the library's default locale Polish (as LANG=pl_PL would) while alive.
class PolishDefaultLocale {
 public:
  // The saved locale is initialized before the body runs, so it holds the default from before the
  // change.
  PolishDefaultLocale() : saved_(icu::Locale::getDefault()) { set(icu::Locale("pl_PL")); }
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT;
  // otherwise later tests would run with a Polish default.
  ~PolishDefaultLocale() { set(saved_); }

 private:
  static void set(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale, status);
  }
  icu::Locale saved_;
};

TEST(LanguageWithoutData, TakesRootNotTheDefaultLocale) {
  // Needs a name so that it lives to the end of the test; a temporary would restore the old
  // default at once.
  const PolishDefaultLocale polish;
  for (const std::string tag : {"qaa", "qaa-PL", "qaa-Latn"}) {
    // A comma for groups and a point for decimals show that root data is in use; Polish would give
    // a no-break space and a comma.
    EXPECT_EQ(format(tag, "-1234567.5"), "-1,234,567.5") << tag;
    EXPECT_EQ(format(tag, "1234"), "1,234") << tag;
    auto built = build_relative_time_formatter(loc(tag));
    ASSERT_TRUE(built.formatter.has_value()) << tag << ": " << built.error;
    // Root has no words for days, so the direction shows as a plus or minus sign before the
    // number.
    EXPECT_EQ(render_relative_time_text(*built.formatter, dec("1234"), false), "+1,234 d") << tag;
    EXPECT_EQ(render_relative_time_text(*built.formatter, dec("2"), true), "-2 d") << tag;
  }
  // Shows that the Polish data is present and differs from root, without which the checks above
  // would prove little.
  EXPECT_EQ(format("pl", "1234567.5"), "1\u00a0234\u00a0567,5");
}

TEST(PluralOperands, FoldLongValuesWithoutChangingTheirCategory) {
  // A long integer part is cut to its last nine digits behind a 1: 12345678901 becomes 1 followed
  // by 345678901. The low digits must survive because plural rules look at them, and the extra
  // digit in front keeps a large number from passing for a small one. Long fractions are shortened
  // too, but 1.0 keeps its zero, since a visible fraction can change the category.
  const std::string cases[][2] = {
      {"1", "1"},
      {"1.0", "1.0"},
      {"0001", "1"},
      {"12345678901", "1345678901"},
      {"1000000000000000000001", "1000000001"},
      {"0.123456789012", "0.156789012"},
      {"1.5" + std::string(2000, '0'), "1.50000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plural_operand_text(dec(c[0])), c[1]) << c[0].substr(0, 30);
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> en(icu::PluralRules::forLocale(icu::Locale("en"), status));
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(plural_category(*en, dec("1")), "one");
  EXPECT_EQ(plural_category(*en, dec("1.0")), "other");
  // Without the digit in front, this value would fold to 1 and wrongly become one in English.
  EXPECT_EQ(plural_category(*en, dec("1" + std::string(3000, '0') + "1")), "other");
  EXPECT_EQ(plural_category(*en, dec("1." + std::string(1500, '0'))), "other");
  std::unique_ptr<icu::PluralRules> ru(icu::PluralRules::forLocale(icu::Locale("ru"), status));
  // Russian looks at the last two digits of an integer: an ending of 01 gives one, 03 gives few,
  // and 11 gives many even though it ends in 1.
  EXPECT_EQ(plural_category(*ru, dec("2" + std::string(1500, '0') + "1")), "one");
  EXPECT_EQ(plural_category(*ru, dec("2" + std::string(1500, '0') + "3")), "few");
  EXPECT_EQ(plural_category(*ru, dec("2" + std::string(1500, '0') + "11")), "many");
}

// Each of the library's allocations failing in turn: the selection ends in
// std::bad_alloc or the category, and the next one gives the category
// (nothing made or changed while memory ran out is kept).
TEST(PluralCategory, RunningOutOfMemoryIsBadAllocAndKeepsNoWrongCategory) {
  UErrorCode status = U_ZERO_ERROR;
  // Made once, before any failure is injected, and used in every round, so anything that a failed
  // call left behind in it would show up later. In Welsh the value 2 has its own category, two,
  // which makes a fallback to another category visible.
  std::unique_ptr<icu::PluralRules> cy(icu::PluralRules::forLocale(icu::Locale("cy"), status));
  ASSERT_TRUE(U_SUCCESS(status));
  const decimal::Decimal value = dec("2.0000000000");
  int failures = 0;
  for (std::uint64_t n = 0; n < 1000; ++n) {
    // Fails the allocation after the first n, so rising n walks through the allocations of the
    // selection one at a time.
    icu_memory::fail_allocations(n, 1);
    try {
      EXPECT_EQ(plural_category(*cy, value), "two") << n;
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    // Turns the injection off before the next check and tells whether the planned failure was
    // used: a count of 0 means that it was.
    const bool reached = icu_memory::fail_allocations(0, 0).count == 0;
    EXPECT_EQ(plural_category(*cy, value), "two") << n;
    // Once the failure is no longer reached, the selection needs no more than n allocations and
    // the walk is complete.
    if (!reached) break;
  }
  // Makes sure that at least one failure did surface as std::bad_alloc, so the loop cannot pass
  // without having tested anything.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace velto::i18n::number
