/*
 * Checks the separators, signs, digits and group sizes that a locale tag yields. Each test sends a
 * tag through the locale parser and the decimal format loader, then compares single symbols.
 * Together they show that the numbering system comes from the locale's default unless the tag asks
 * for another one that has decimal digits.
 */
#include "i18n/number/number_symbols.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::i18n::number {
namespace {

DecimalFormatData load(const std::string& tag) {
  auto parsed = locale::parse_locale_id(tag);
  EXPECT_TRUE(parsed.locale.has_value()) << tag;
  auto result = load_decimal_format(*parsed.locale);
  EXPECT_TRUE(result.data.has_value()) << tag << ": " << result.error;
  // A failed load is recorded above without ending the test, so the caller gets default data to go
  // on with.
  return result.data.value_or(DecimalFormatData{});
}

TEST(NumberInputSymbols, EnglishUsesAsciiSymbolsAndGroupsOfThree) {
  const auto s = load("en").symbols;
  EXPECT_EQ(s.decimal, ".");
  EXPECT_EQ(s.grouping, ",");
  EXPECT_EQ(s.minus_prefix, "-");
  EXPECT_EQ(s.minus_suffix, "");
  EXPECT_EQ(s.plus_prefix, "+");
  EXPECT_EQ(s.plus_suffix, "");
  EXPECT_EQ(s.numbering_system, "latn");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.digits[i], std::string(1, static_cast<char>('0' + i)));
  EXPECT_EQ(s.primary_group, 3);
  EXPECT_EQ(s.secondary_group, 3);
}

TEST(NumberInputSymbols, FollowTheLocaleNumberingSystem) {
  const auto hi = load("hi-IN").symbols;
  EXPECT_EQ(hi.primary_group, 3);
  // The group next to the decimal point has three digits and those before it two, as in 12,34,567.
  EXPECT_EQ(hi.secondary_group, 2);

  const auto ar = load("ar-EG").symbols;
  EXPECT_EQ(ar.numbering_system, "arab");
  EXPECT_EQ(ar.digits[0], "\xd9\xa0");  // U+0660
  EXPECT_EQ(ar.digits[9], "\xd9\xa9");  // U+0669
  EXPECT_EQ(ar.decimal, "\xd9\xab");    // U+066B

  const auto latn = load("ar-EG-u-nu-latn").symbols;
  EXPECT_EQ(latn.numbering_system, "latn");
  EXPECT_EQ(latn.digits[7], "7");

  const auto deva = load("hi-u-nu-deva").symbols;
  EXPECT_EQ(deva.digits[1], "\xe0\xa5\xa7");  // U+0967
}

TEST(NumberInputSymbols, AlgorithmicOrUnknownSystemsFallBackToTheDefault) {
  for (const char* tag : {"ar-EG-u-nu-roman", "ar-EG-u-nu-bogus"}) {
    const auto s = load(tag).symbols;
    EXPECT_EQ(s.numbering_system, "arab") << tag;
    EXPECT_EQ(s.digits[0], "\xd9\xa0") << tag;
  }
  // Not a fallback: hanidec has ten digits of its own, so even English takes them when asked.
  const auto en = load("en-u-nu-hanidec").symbols;
  EXPECT_EQ(en.digits[1], "\xe4\xb8\x80");  // U+4E00, digits of the requested system
}

}  // namespace
}  // namespace velto::i18n::number
