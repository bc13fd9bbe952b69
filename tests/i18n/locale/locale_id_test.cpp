/*
 * Tests the strict parser for locale ids and the writer that spells them out again.
 * parse_locale_id gives either a locale or one of four error kinds, and write_locale_id turns the
 * locale into text with case and order normalized. Further tests look up keywords on the parsed
 * locale and push very long input through the parser.
 */
#include "i18n/locale/locale_id.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::i18n::locale {
namespace {

TEST(LocaleIdParse, NormalizesCaseAndSortsIntoCanonicalSpelling) {
  // Variants, attributes, keywords and extensions come out sorted, so en-u-foo-bar-kn becomes
  // en-u-bar-foo-kn, and a t extension moves ahead of u. Private use goes last and keeps its own
  // order: priv-a-b is not re-sorted. A keyword value of true is dropped, leaving the bare key.
  const std::string cases[][2] = {
      {"EN-latn-us", "en-Latn-US"},
      {"und", "und"},
      {"zh-hans-cn", "zh-Hans-CN"},
      {"es-419", "es-419"},
      {"de-FONIPA-1901", "de-1901-fonipa"},
      {"en-u-nu-latn-ca-gregory", "en-u-ca-gregory-nu-latn"},
      {"en-u-kn-true", "en-u-kn"},
      {"en-u-foo-bar-kn", "en-u-bar-foo-kn"},
      {"EN-Z-zz-A-aa-X-Priv-A-b", "en-a-aa-z-zz-x-priv-a-b"},
      {"en-u-ca-buddhist-t-IT-m0-ungegn", "en-t-it-m0-ungegn-u-ca-buddhist"},
      {"en-t-h0-hybrid-m0-alaloc", "en-t-h0-hybrid-m0-alaloc"},
      {"en-t-M0-ALALOC-h0-HYBRID", "en-t-h0-hybrid-m0-alaloc"},
      {"en-1-abc", "en-1-abc"},
      {"abcdefgh-1234", "abcdefgh-1234"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_locale_id(c[0]);
    ASSERT_TRUE(parsed.locale.has_value()) << c[0];
    EXPECT_EQ(write_locale_id(*parsed.locale), c[1]) << c[0];
  }
}

TEST(LocaleIdParse, ReportsTheFourFailureKinds) {
  struct Case {
    std::string text;
    LocaleParseError error;
  };
  using E = LocaleParseError;
  // The kind follows from where parsing stops: at the language, at a later subtag, or inside an
  // extension once its single letter has been read. Thus en- is a bad subtag but en-u- a bad
  // extension. Repeats are found regardless of case, as in en-a-aa-A-bb. A subtag holds at most 8
  // characters, which rules out gregorian1 with 10. The row with a zero byte gives its length,
  // since cut at that byte it would be the valid id en.
  const Case cases[] = {
      {"", E::invalid_language},
      {"en_US", E::invalid_language},
      {"root", E::invalid_language},
      {"i-klingon", E::invalid_language},
      {"Latn-US", E::invalid_language},
      {"e", E::invalid_language},
      {"abcdefghi", E::invalid_language},
      {"-en", E::invalid_language},
      {"x-private", E::invalid_language},
      {"\xc3\xa9n", E::invalid_language},
      {std::string("en\0", 3), E::invalid_language},
      {"en-", E::invalid_subtag},
      {"en--US", E::invalid_subtag},
      {"en-US-ab", E::invalid_subtag},
      {"en-Latn-Latn", E::invalid_subtag},
      {"en-fonipa-FONIPA", E::invalid_subtag},
      {"en-US-\xc3\xa9", E::invalid_subtag},
      {"en-u", E::invalid_extension},
      {"en-u-", E::invalid_extension},
      {"en-u-ca-gregory-", E::invalid_extension},
      {"en-u-ca-gregorian1", E::invalid_extension},
      {"en-u-ca-gregory-ca-buddhist", E::invalid_extension},
      {"en-t", E::invalid_extension},
      {"en-t-m0", E::invalid_extension},
      {"en-a", E::invalid_extension},
      {"en-a-b", E::invalid_extension},
      {"en-x", E::invalid_extension},
      {"en-x-abcdefghi", E::invalid_extension},
      {"en-u-ca-gregory-U-nu-arab", E::duplicated_extension},
      {"en-a-aa-A-bb", E::duplicated_extension},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_locale_id(c.text);
    EXPECT_FALSE(parsed.locale.has_value()) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
}

TEST(LocaleIdParse, DescribesFailuresWithTheFixedTexts) {
  // These texts end the messages built by canonicalize_locale and check_canonical_locale, so
  // rewording one changes what those report.
  EXPECT_EQ(describe(LocaleParseError::invalid_language), "The given language subtag is invalid");
  EXPECT_EQ(describe(LocaleParseError::invalid_subtag), "Invalid subtag");
  EXPECT_EQ(describe(LocaleParseError::invalid_extension), "Invalid extension");
  EXPECT_EQ(describe(LocaleParseError::duplicated_extension), "Duplicated extension");
}

TEST(LocaleIdParse, ExposesUnicodeKeywords) {
  const auto parsed = parse_locale_id("ar-EG-u-NU-Latn-kn");
  ASSERT_TRUE(parsed.locale.has_value());
  // Keys and values are stored in lower case, so NU-Latn is found as nu with latn. A key without a
  // value gives an empty string, which differs from nullopt for an absent key.
  EXPECT_EQ(parsed.locale->keyword("nu"), "latn");
  EXPECT_EQ(parsed.locale->keyword("kn"), "");
  EXPECT_EQ(parsed.locale->keyword("ca"), std::nullopt);
}

TEST(LocaleIdParse, HandlesHugeInputInOnePass) {
  std::string huge = "en";
  // The second fonipa already makes the id invalid, whatever follows. No time limit is asserted,
  // so work that grew with the square of the length would show up as a very slow run.
  for (int i = 0; i < 200000; ++i) huge += "-fonipa";
  EXPECT_EQ(parse_locale_id(huge).error, LocaleParseError::invalid_subtag);
  EXPECT_EQ(parse_locale_id(std::string(1 << 20, 'a')).error, LocaleParseError::invalid_language);
  EXPECT_EQ(parse_locale_id("en-x-" + std::string(1 << 20, '-')).error, LocaleParseError::invalid_extension);
}

}  // namespace
}  // namespace velto::i18n::locale
