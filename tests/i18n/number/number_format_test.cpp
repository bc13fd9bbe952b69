/*
 * Checks how typed decimal strings become localized text, and which error each bad input gives. A
 * value passes through a profile map and a locale tag, and the faults are reported in that order,
 * profile before locale before value. The later tests cover the parts around this path: the
 * symbols built for a parsed locale, the wording of format errors and the removal of bidi marks.
 * Each test builds its own input, so no order between them matters.
 */
#include "i18n/number/number_format.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "i18n/number/bidi_marks.h"
#include "i18n/number/format_errors.h"
#include "i18n/number/profile_lookup.h"

namespace velto::i18n::number {
namespace {

// Holds one default-built profile, "plain". The error cases need every other name, even "Plain",
// to fail the lookup.
ProfileMap<NumberProfile> profiles() {
  ProfileMap<NumberProfile> map;
  map["plain"] = NumberProfile{};
  return map;
}

TEST(FormatNumberWithProfile, FormatsEveryTypedDigit) {
  struct Case {
    std::string locale;
    std::string value;
    std::string text;
  };
  // Digits come out as typed: "-0.50" keeps its last zero and "007" its leading ones, while "1e3"
  // is written out as 1,000. Spanish leaves four digits ungrouped, so 1234 stays whole and 12345
  // becomes 12.345. Roman numerals have no decimal digits, so "ar-u-nu-roman" gets the locale's
  // default ones.
  const Case cases[] = {
      {"en", "1234567.891", "1,234,567.891"},
      {"de", "1234567.891", "1.234.567,891"},
      {"es", "1234", "1234"},
      {"es", "12345", "12.345"},
      {"en", "-0.50", "-0.50"},
      {"en", "+5", "+5"},
      {"en", "1e3", "1,000"},
      {"en", "1.50", "1.50"},
      {"en-us", "007", "007"},
      {"hi-IN", "1234567", "12,34,567"},
      {"ar-EG", "-12", "\u061c-\u0661\u0662"},
      {"ar-EG-u-nu-latn", "1234.5", "1,234.5"},
      {"ar-u-nu-roman", "7", "\u0667"},
  };
  for (const auto& c : cases) {
    const auto result = format_number_with_profile(profiles(), c.locale, "plain", c.value);
    ASSERT_TRUE(result.ok()) << c.locale << " " << c.value << ": " << result.error().message;
    EXPECT_EQ(result.value(), c.text) << c.locale << " " << c.value;
  }
  // 1000 integer digits take (1000 - 1) / 3 = 333 separators. With the point and the untrimmed
  // fraction zeros the text has 2334 bytes.
  const std::string wide = std::string(1000, '9') + "." + std::string(1000, '0');
  const auto result = format_number_with_profile(profiles(), "en", "plain", wide);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().size(), 1000u + 333u + 1u + 1000u);
}

TEST(FormatNumberWithProfile, ChecksProfileThenLocaleThenValue) {
  struct Case {
    std::string locale;
    std::string profile;
    std::string value;
    I18nErrorCode code;
    std::string message;
  };
  // Rows with several faults show which one wins: "en_US" with "money" and "x" reports the
  // profile, and with "plain" it reports the locale. "1e+3" is refused although "1e3" formats.
  const Case cases[] = {
      {"en_US", "money", "x", I18nErrorCode::FormatProfileUnknown, "unknown number format profile \"money\""},
      {"en", "Plain", "1", I18nErrorCode::FormatProfileUnknown, "unknown number format profile \"Plain\""},
      {"en_US", "plain", "x", I18nErrorCode::FormatLocale,
       "invalid format locale \"en_US\": The given language subtag is invalid"},
      {"en-a", "plain", "1", I18nErrorCode::FormatLocale, "invalid format locale \"en-a\": Invalid extension"},
      {"en", "plain", "1,5", I18nErrorCode::FormatNumberValue,
       "invalid exact decimal \"1,5\": Failed to parse the input string"},
      {"en", "plain", "", I18nErrorCode::FormatNumberValue,
       "invalid exact decimal \"\": Failed to parse the input string"},
      {"en", "plain", " 1", I18nErrorCode::FormatNumberValue,
       "invalid exact decimal \" 1\": Failed to parse the input string"},
      {"en", "plain", "1e+3", I18nErrorCode::FormatNumberValue,
       "invalid exact decimal \"1e+3\": Failed to parse the input string"},
      {"en", "plain", "1e40000", I18nErrorCode::FormatNumberValue,
       "invalid exact decimal \"1e40000\": Magnitude or number of digits exceeded"},
  };
  for (const auto& c : cases) {
    const auto result = format_number_with_profile(profiles(), c.locale, c.profile, c.value);
    ASSERT_FALSE(result.ok()) << c.value;
    EXPECT_EQ(result.error(), I18nError::make(c.code, c.message));
  }
  const auto long_value = format_number_with_profile(profiles(), "en", "plain", std::string(32769, '1'));
  ASSERT_FALSE(long_value.ok());
  EXPECT_EQ(long_value.error().code, "I18N_FORMAT_NUMBER_VALUE");
  EXPECT_TRUE(long_value.error().message.ends_with(": Magnitude or number of digits exceeded"));
}

TEST(FormatNumberWithProfile, HandlesMegabyteLocalesInLinearTime) {
  // Well formed: distinct variants and a long -u- type; only -u-nu- selects data.
  std::string huge = "en";
  // For i = 42, 1000042 loses its first digit and gives "-v000042". A variant has at most eight
  // characters and may not occur twice in a tag, hence the fixed width and the counter.
  for (int i = 0; i < 100000; ++i) huge += "-v" + std::to_string(1000000 + i).substr(1);
  huge += "-u-ca";
  for (int i = 0; i < 20000; ++i) huge += "-abcdefgh";
  // This key comes after some 980,000 bytes, so Arabic digits in the result show that the tag was
  // read to its end.
  huge += "-nu-arab";
  const auto result = format_number_with_profile(profiles(), huge, "plain", "12");
  ASSERT_TRUE(result.ok()) << result.error().message.substr(0, 80);
  EXPECT_EQ(result.value(), "\u0661\u0662");
}

TEST(BuildNumberFormatter, ReturnsTheSymbolsOfTheParsedLocale) {
  auto parsed = locale::parse_locale_id("ar-EG");
  ASSERT_TRUE(parsed.locale);
  const auto symbols = build_number_formatter(*parsed.locale, "amount");
  ASSERT_TRUE(symbols.ok());
  EXPECT_EQ(symbols.value().numbering_system, "arab");
  EXPECT_EQ(symbols.value().digits[5], "\u0665");
  // The Arabic letter mark U+061C is part of the sign affix, which is why the formatted "-12"
  // above starts with it.
  EXPECT_EQ(symbols.value().minus_prefix, "\u061c-");
  EXPECT_EQ(symbols.value().plus_prefix, "\u061c+");
}

TEST(FormatErrors, BuildTheFixedMessages) {
  EXPECT_EQ(wrap_format_data_error("relative_time", "in \"days\"", "U_MISSING_RESOURCE_ERROR"),
            I18nError::make(I18nErrorCode::FormatData,
                            "could not construct relative_time profile \"in \\\"days\\\"\": U_MISSING_RESOURCE_ERROR"));
  EXPECT_EQ(time_zone_offset_error(),
            I18nError::make(I18nErrorCode::TimeZoneOffset,
                            "invalid UTC offset: The time zone offset was invalid. Must be within \u00b118:00:00."));
  FormatRegistrySpec registry;
  registry.date["short"] = DateProfile{};
  EXPECT_TRUE(lookup_format_profile(registry.date, "date", "short").ok());
  EXPECT_EQ(lookup_format_profile(registry.date, "date", "Short").error(),
            I18nError::make(I18nErrorCode::FormatProfileUnknown, "unknown date format profile \"Short\""));
  // Names belong to one kind of format: "short" is registered for dates and stays unknown for
  // percent.
  EXPECT_EQ(lookup_percent_profile(registry, "short").error().message, "unknown percent format profile \"short\"");
}

// The library running out of memory is not a fault of the profile's data.
TEST(FormatErrors, TheLibraryOutOfMemoryIsBadAllocNotADataError) {
  EXPECT_THROW(wrap_format_data_error("list", "and", "U_MEMORY_ALLOCATION_ERROR"), std::bad_alloc);
  EXPECT_EQ(wrap_format_data_error("list", "and", "U_UNSUPPORTED_ERROR").message,
            "could not construct list profile \"and\": U_UNSUPPORTED_ERROR");
}

TEST(StripBidiMarks, RemovesOnlyTheThreeMarks) {
  // The marks are U+200E, U+200F and U+061C; embeddings, isolates and joiners stay. The last row
  // is a mark cut off after two of its three bytes, which must come back unchanged.
  const std::string cases[][2] = {
      {"\u200e12\u200f%\u061c", "12%"},
      {"\u202a1\u2066", "\u202a1\u2066"},
      {"a\u200db", "a\u200db"},
      {"\u0661\u066c\u0662", "\u0661\u066c\u0662"},
      {"", ""},
      {"\xe2\x80", "\xe2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_bidi_marks(c[0]), c[1]);
}

}  // namespace
}  // namespace velto::i18n::number
