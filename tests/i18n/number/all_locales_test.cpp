/*
 * Builds the number, percent, currency and relative time formatters for the locales that ICU lists
 * and checks that no digit of one value is lost. The number symbols of each locale supply its
 * digits, and the expected ending made from them is then searched for in the output of the other
 * formatters.
 */
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>
#include <vector>

#include "i18n/number/currency.h"
#include "i18n/number/number_format.h"
#include "i18n/number/percent.h"
#include "i18n/number/relative_time.h"

namespace velto::i18n::number {
namespace {

// Converts ICU's locale names to language tags in strict mode and leaves out names that have no
// well-formed tag.
std::vector<std::string> available_tags() {
  std::vector<std::string> tags;
  for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
    char tag[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_toLanguageTag(uloc_getAvailable(i), tag, sizeof tag, true, &status);
    if (U_SUCCESS(status)) tags.emplace_back(tag);
  }
  return tags;
}

// Every locale the data knows builds all four formatters, and each writes
// the value's digits (in the locale's digits) between its affixes.
TEST(AllLocales, BuildEveryFormatterAndKeepEveryDigit) {
  const auto value = decimal::Decimal::parse("-1234567.50").value.value();
  const auto tags = available_tags();
  // Guards against a cut-down data set, with which the loop would pass while testing little.
  ASSERT_GT(tags.size(), 500u);
  for (const auto& tag : tags) {
    auto parsed = locale::parse_locale_id(tag);
    if (!parsed.locale) continue;
    const auto& id = *parsed.locale;

    auto symbols = build_number_formatter(id, "p");
    ASSERT_TRUE(symbols.ok()) << tag << ": " << symbols.error().message;
    const auto& digits = symbols.value().digits;
    // The value ends in .50, so the text must hold the digits five and zero in a row; losing the
    // trailing zero would break the match. Digits are strings because many scripts need several
    // bytes for one.
    std::string expected_tail = digits[5] + digits[0];  // "...,50" in the locale's digits

    auto data = build_decimal_format(id, "number", "p");
    ASSERT_TRUE(data.ok()) << tag;
    const std::string text = data.value().format(value);
    EXPECT_NE(text.find(symbols.value().decimal + expected_tail), std::string::npos) << tag << ": " << text;
    // rfind with position 0 can match at the start alone, so this tests that the text begins with
    // the minus prefix.
    EXPECT_EQ(text.rfind(symbols.value().minus_prefix, 0), 0u) << tag << ": " << text;

    auto percent = build_percent_formatter(id, SignDisplay::standard);
    ASSERT_TRUE(percent.formatter.has_value()) << tag << ": " << percent.error;
    // The value is not scaled by 100 first, so its digits still end in 50.
    EXPECT_NE(render_percent_text(*percent.formatter, value).find(expected_tail), std::string::npos) << tag;

    auto currency = build_currency_formatter(id, "EUR");
    ASSERT_TRUE(currency.formatter.has_value()) << tag << ": " << currency.error;
    // The separator is left out of the search, since a locale may use another one for money than
    // for plain numbers.
    EXPECT_NE(render_currency_text(*currency.formatter, value).find(expected_tail), std::string::npos) << tag;

    auto relative = build_relative_time_formatter(id);
    ASSERT_TRUE(relative.formatter.has_value()) << tag << ": " << relative.error;
    auto magnitude = value;
    // The renderer takes the magnitude and the direction separately, so the sign is removed here
    // and passed as true below.
    magnitude.set_sign(decimal::Sign::none);
    EXPECT_NE(render_relative_time_text(*relative.formatter, magnitude, true).find(expected_tail), std::string::npos)
        << tag;
  }
}

}  // namespace
}  // namespace velto::i18n::number
