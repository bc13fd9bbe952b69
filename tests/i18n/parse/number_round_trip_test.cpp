// What the number and percent formatters write in every locale of the data
// reads back as the same exact decimal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/number/number_format.h"
#include "i18n/number/percent.h"
#include "i18n/parse/number_input.h"
#include "i18n/parse/percent_input.h"
#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

// The text has to be a valid decimal, because the parsed value is taken without checking for
// failure.
decimal::Decimal value_of(const char* text) { return decimal::Decimal::parse(text).value.value(); }

TEST(NumberRoundTrip, EveryLocaleReadsBackWhatItWrites) {
  // The comparison is made on text, so zeros count: "-0012.50" has to come back with both leading
  // zeros and its last zero, and "0.000" with three decimals.
  const char* values[] = {"0", "-7", "1234567.25", "-0012.50", "123456789012", "0.000"};
  const auto tags = testing::available_tags();
  // Without this floor, a missing or cut-down data set would leave the loop with little to check
  // and the test would still pass.
  ASSERT_GT(tags.size(), 500u);
  for (const auto& tag : tags) {
    const auto id = testing::parsed_locale(tag);
    auto data = number::build_decimal_format(id, "number", "p");
    ASSERT_TRUE(data.ok()) << tag;
    for (const char* v : values) {
      const auto value = value_of(v);
      const std::string text = data.value().format(value);
      const auto read = parse_localized_number(data.value().symbols, text);
      EXPECT_EQ(read.value, std::optional<std::string>(v)) << tag << ": " << text << " " << read.error.value_or("");
    }
  }
}

TEST(PercentRoundTrip, EveryLocaleReadsBackWhatItWrites) {
  struct Case {
    const char* shown;  // the percentage written
    // Reading divides by 100 by moving the point two places and drops no zeros, so "5" becomes
    // "0.05" and "0" becomes "0.00".
    const char* ratio;  // what it reads back as
  } cases[] = {{"5", "0.05"}, {"-12.5", "-0.125"}, {"1234567.89", "12345.6789"}, {"0", "0.00"}};
  for (const auto& tag : testing::available_tags()) {
    const auto id = testing::parsed_locale(tag);
    auto parser = build_percent_parser(id, "p");
    ASSERT_TRUE(parser.ok()) << tag << ": " << parser.error().message;
    auto standard = number::build_percent_formatter(id, number::SignDisplay::standard);
    auto signed_display = number::build_percent_formatter(id, number::SignDisplay::explicit_sign);
    ASSERT_TRUE(standard.formatter && signed_display.formatter) << tag;
    // The percent sign is written for the numbering system the parser learned, so the text and the
    // parser agree on the character.
    const auto& system = parser.value().numbers.numbering_system;
    for (const auto& c : cases) {
      // With an explicit sign a positive number can carry a plus, which has to read back as the
      // same ratio.
      for (const auto* formatter : {&*standard.formatter, &*signed_display.formatter}) {
        const std::string text =
            number::localize_percent_sign(number::render_percent_text(*formatter, value_of(c.shown)), system);
        const auto read = parse_percent_input(parser.value(), PercentAffix::Required, text);
        EXPECT_EQ(read.value, std::optional<std::string>(c.ratio))
            << tag << ": " << text << " " << read.error.value_or("");
      }
    }
  }
}

}  // namespace
}  // namespace velto::i18n::parse
