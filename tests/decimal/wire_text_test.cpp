/*
 * Checks the strict text form of numbers, working on strings without building a Decimal. One
 * function says whether a text has that form; the other returns its shortest spelling, or no value
 * when the form is wrong.
 */
#include "decimal/wire_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velto::decimal {
namespace {

TEST(SplitNumericText, AcceptsOnlyThePlainWireForm) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // This form is narrower than what Decimal::parse takes: a plus sign, extra leading zeros, a bare
  // ".5" and exponents are refused here.
  const Case cases[] = {
      {"0", true},
      {"-0", true},
      {"10", true},
      {"-12.340", true},
      {"0.5", true},
      {"-0.0", true},
      {"", false},
      {"-", false},
      {"+1", false},
      {"01", false},
      {"-01.5", false},
      {".5", false},
      {"1.", false},
      {"1.2.3", false},
      {"1..2", false},
      {"1e3", false},
      {"1,5", false},
      {" 1", false},
      {"1 ", false},
      {"--1", false},
      {"\xd9\xa1", false},  // ARABIC-INDIC DIGIT ONE
      {std::string("1\0", 2), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_numeric_text(c.text), c.accepted) << '"' << c.text << '"';
  }
}

TEST(CanonicalDecimalText, TrimsFractionZerosAndMinusZero) {
  struct Case {
    std::string text;
    std::optional<std::string> canonical;
  };
  // Zeros are trimmed from the fraction only, so "10" stays whole. The minus goes only when
  // nothing but zero is left.
  const Case cases[] = {
      {"1.50", "1.5"},        {"1.0", "1"},          {"-0", "0"},           {"-0.00", "0"},
      {"0.000", "0"},         {"-0.10", "-0.1"},     {"-12.340", "-12.34"}, {"10", "10"},
      {"100.001", "100.001"}, {"007", std::nullopt}, {"1e3", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical_decimal_text(c.text), c.canonical) << '"' << c.text << '"';
  }
}

TEST(CanonicalDecimalText, KeepsLongValuesWhole) {
  const std::string integer = "9" + std::string(4000, '0');
  EXPECT_EQ(canonical_decimal_text("-" + integer + "." + std::string(3000, '0')), "-" + integer);
  // The closing 2 stops the trimming, so just the three added zeros may go.
  const std::string fraction = std::string(2500, '1') + "2";
  EXPECT_EQ(canonical_decimal_text("0." + fraction + "000"), "0." + fraction);
}

}  // namespace
}  // namespace velto::decimal
