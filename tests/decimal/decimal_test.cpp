/*
 * Checks decimal numbers through their digits: text is parsed, perhaps shifted, stripped or
 * rounded in place, and written out again for comparison. Positions count from the units digit at
 * 0, positive to the left and negative to the right, and must stay within 32767 and -32768.
 * Operations that could leave that range report it by returning false, while parsing tells
 * malformed text from text that is merely too large or too long.
 */
#include "decimal/decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::decimal {
namespace {

// A refused text is recorded as a failure and replaced by a default Decimal, so the calling test
// carries on without reading an empty optional.
Decimal parsed(const std::string& text) {
  auto result = Decimal::parse(text);
  EXPECT_TRUE(result.value.has_value()) << text;
  return result.value.value_or(Decimal());
}

TEST(DecimalParse, KeepsTypedDigitsSignAndRange) {
  struct Case {
    std::string text;
    std::string plain;
    Sign sign;
    int upper;
    int lower;
  };
  // An exponent moves the digits, and zeros fill the gap to the units place. In "12.5e-3" the
  // digits at 1, 0 and -1 move to -2, -3 and -4, and zeros at 0 and -1 give "0.0125". A typed plus
  // survives in sign() but not in the plain text.
  const Case cases[] = {
      {"1.50", "1.50", Sign::none, 0, -2},
      {"007", "007", Sign::none, 2, 0},
      {"-0", "-0", Sign::minus, 0, 0},
      {"+5", "5", Sign::plus, 0, 0},
      {"-0.50", "-0.50", Sign::minus, 0, -2},
      {".5", "0.5", Sign::none, 0, -1},
      {"-.5", "-0.5", Sign::minus, 0, -1},
      {"1e3", "1000", Sign::none, 3, 0},
      {"1E3", "1000", Sign::none, 3, 0},
      {"12.5e-3", "0.0125", Sign::none, 0, -4},
      {"1.20e1", "12.0", Sign::none, 1, -1},
      {"0e5", "000000", Sign::none, 5, 0},
      {"1234567.891", "1234567.891", Sign::none, 6, -3},
  };
  for (const auto& c : cases) {
    const Decimal d = parsed(c.text);
    EXPECT_EQ(d.plain_text(), c.plain) << c.text;
    EXPECT_EQ(d.sign(), c.sign) << c.text;
    EXPECT_EQ(d.upper(), c.upper) << c.text;
    EXPECT_EQ(d.lower(), c.lower) << c.text;
  }
}

TEST(DecimalParse, RefusesMalformedTextAsSyntaxError) {
  // The rules are not symmetrical: "1." is refused though ".5" parses, and an exponent may carry a
  // minus but no plus. The last "1" has an explicit length so that its NUL byte is part of the
  // input.
  const std::string bad[] = {
      "",    "-",  "+",   "1.",  "1..2", "1,000", " 1",   "1 ",    "1e+3",     "e3",
      ".e3", "1e", "1e-", "--1", "+-1",  "1.2.3", "0x10", "1e3.5", "\xd9\xa1", std::string("1\0", 2),
      "."};
  for (const auto& text : bad) {
    const auto result = Decimal::parse(text);
    EXPECT_FALSE(result.value.has_value()) << '"' << text << '"';
    EXPECT_EQ(result.error, ParseError::syntax) << '"' << text << '"';
  }
  EXPECT_EQ(describe(ParseError::syntax), "Failed to parse the input string");
}

TEST(DecimalParse, EnforcesThePositionRange) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // The limit applies to positions after the exponent is added. A 1 with 32767 zeros just fits,
  // and "e1" pushes it to 32768; "0.001e-32765" ends at -3 - 32765 = -32768 and is still accepted.
  // An exponent too long for a machine integer must count as a limit error, not wrap or become a
  // syntax error.
  const Case cases[] = {
      {std::string(32768, '7'), true},
      {std::string(32769, '7'), false},
      {"0." + std::string(32768, '3'), true},
      {"0." + std::string(32769, '3'), false},
      {"1e32767", true},
      {"1e32768", false},
      {"1e-32768", true},
      {"1e-32769", false},
      {"1e99999999999999999999999", false},
      {"1" + std::string(32767, '0') + "e1", false},
      {"0." + std::string(32768, '1') + "e-1", false},
      {"0.001e-32765", true},
  };
  for (const auto& c : cases) {
    const auto result = Decimal::parse(c.text);
    EXPECT_EQ(result.value.has_value(), c.accepted) << c.text.substr(0, 40);
    if (!c.accepted) {
      EXPECT_EQ(result.error, ParseError::limit) << c.text.substr(0, 40);
    }
  }
  EXPECT_EQ(describe(ParseError::limit), "Magnitude or number of digits exceeded");
}

TEST(DecimalDigits, ExposesPositionsAndMagnitude) {
  const Decimal d = parsed("0042.0700");
  EXPECT_EQ(d.integer_digits(), "0042");
  EXPECT_EQ(d.fraction_digits(), "0700");
  EXPECT_EQ(d.digit_at(1), '4');
  EXPECT_EQ(d.digit_at(-2), '7');
  EXPECT_EQ(d.digit_at(9), '0');
  // The magnitude is the position of the highest nonzero digit, so leading zeros do not count: 1
  // for 0042.0700, -3 for 0.005, and no value for zero.
  EXPECT_EQ(d.magnitude(), 1);
  EXPECT_FALSE(d.is_zero());
  EXPECT_EQ(parsed("-0.000").magnitude(), std::nullopt);
  EXPECT_TRUE(parsed("-0.000").is_zero());
  EXPECT_EQ(parsed("0.005").magnitude(), -3);
}

TEST(DecimalShift, MovesThePointAndKeepsVisiblePlaces) {
  struct Case {
    std::string text;
    int places;
    std::string shifted;
  };
  // Typed zeros move along with the other digits. In "0.1250" shifted by 2, the units zero lands
  // at position 2 and the final zero at -2, giving "012.50".
  const Case cases[] = {
      {"0.1250", 2, "012.50"}, {"1.000", 2, "100.0"}, {"0.5", 2, "050"},
      {"50", -2, "0.50"},      {"12.5", -2, "0.125"}, {"-3", 3, "-3000"},
  };
  for (const auto& c : cases) {
    Decimal d = parsed(c.text);
    ASSERT_TRUE(d.shift(c.places)) << c.text;
    EXPECT_EQ(d.plain_text(), c.shifted) << c.text;
  }
  Decimal top = parsed("1e32766");
  // Position 32766 + 2 is one past the limit; the refused shift must leave the number as it was.
  EXPECT_FALSE(top.shift(2));
  EXPECT_EQ(top.upper(), 32766);
  Decimal bottom = parsed("1e-32767");
  EXPECT_FALSE(bottom.shift(-2));
}

TEST(DecimalLeadingZeros, DropsZerosAboveTheUnitsPlace) {
  // The zero at the units place stays even when it is the only digit, and neither the sign nor the
  // zeros of the fraction are touched.
  const std::string cases[][2] = {{"000.5", "0.5"}, {"0050", "50"}, {"-000", "-0"}, {"012.50", "12.50"}};
  for (const auto& c : cases) {
    Decimal d = parsed(c[0]);
    d.drop_leading_zeros();
    EXPECT_EQ(d.plain_text(), c[1]) << c[0];
  }
}

TEST(DecimalRounding, RoundsHalfAwayFromZeroAndPads) {
  struct Case {
    std::string text;
    int digits;
    std::string rounded;
  };
  // Only the first dropped digit decides: "0.4999" goes to "0" because that digit is 4. Rounding
  // "9.995" up carries through the nines and adds an integer digit, giving "10.00".
  const Case cases[] = {
      {"2.345", 2, "2.35"},   {"-0.5", 0, "-1"},     {"1234.5", 0, "1235"},  {"12", 2, "12.00"},
      {"1.2345", 3, "1.235"}, {"9.995", 2, "10.00"}, {"-2.344", 2, "-2.34"}, {"0.4999", 0, "0"},
      {"999.5", 0, "1000"},   {"12", 0, "12"},
  };
  for (const auto& c : cases) {
    Decimal d = parsed(c.text);
    ASSERT_TRUE(d.round_half_away(c.digits)) << c.text;
    EXPECT_EQ(d.plain_text(), c.rounded) << c.text;
  }
  // The nines already reach position 32767, so the carry would need position 32768 and rounding is
  // refused.
  Decimal top = parsed(std::string(32768, '9') + ".5");
  EXPECT_FALSE(top.round_half_away(0));
  Decimal tens = parsed("15.5");
  EXPECT_FALSE(tens.round_half_away(-1));
  EXPECT_EQ(tens.plain_text(), "15.5");
}

TEST(DecimalPlainText, KeepsTwoThousandDigitsExactly) {
  // The final zero shows that trailing places survive both ways of writing the text.
  const std::string text = "-" + std::string(1000, '8') + "." + std::string(999, '1') + "0";
  EXPECT_EQ(parsed(text).plain_text(), text);
  EXPECT_EQ(decimal_text(parsed(text)), text);
}

}  // namespace
}  // namespace velto::decimal
