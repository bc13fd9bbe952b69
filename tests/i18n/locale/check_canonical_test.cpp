/*
 * Tests the check that accepts a locale when its text is already the canonical spelling. The
 * result is nullopt for accepted text and otherwise an error whose code separates invalid ids from
 * valid ones spelled differently. The last test feeds the output of canonicalize_locale back into
 * both functions, which ties the two together.
 */
#include "i18n/locale/check_canonical.h"

#include <gtest/gtest.h>

#include <string>

#include "i18n/locale/canonicalize.h"

namespace velto::i18n::locale {
namespace {

TEST(CheckCanonicalLocale, AcceptsOnlyTheCanonicalText) {
  // Order counts as well as case: de-1901-fonipa has its variants sorted, and the last id has the
  // keyword ca before nu.
  for (const char* ok : {"en-US", "he", "und", "sr-Latn", "de-1901-fonipa", "en-u-ca-gregory-nu-latn"}) {
    EXPECT_EQ(check_canonical_locale(ok, "active_locales"), std::nullopt) << ok;
  }
}

TEST(CheckCanonicalLocale, ReportsInvalidAndNoncanonicalLocales) {
  struct Case {
    std::string text;
    I18nErrorCode code;
    std::string message;
  };
  // The second argument heads each message. A noncanonical id is answered with the spelling to
  // use, an invalid one with the parser's reason. Empty text is reported here as a bad language
  // subtag, unlike in canonicalize_locale, which has a separate message for it.
  const Case cases[] = {
      {"en-us", I18nErrorCode::LocaleNoncanonical, "active_locales must use canonical locale \"en-US\", got \"en-us\""},
      {"iw", I18nErrorCode::LocaleNoncanonical, "active_locales must use canonical locale \"he\", got \"iw\""},
      {"en-u-nu-latn-ca-gregory", I18nErrorCode::LocaleNoncanonical,
       "active_locales must use canonical locale \"en-u-ca-gregory-nu-latn\", got \"en-u-nu-latn-ca-gregory\""},
      {"", I18nErrorCode::LocaleInvalid,
       "active_locales contains invalid locale \"\": The given language subtag is invalid"},
      {"en_US", I18nErrorCode::LocaleInvalid,
       "active_locales contains invalid locale \"en_US\": The given language subtag is invalid"},
      {"en-u-ca-x", I18nErrorCode::LocaleInvalid,
       "active_locales contains invalid locale \"en-u-ca-x\": Invalid extension"},
  };
  for (const auto& c : cases) {
    const auto error = check_canonical_locale(c.text, "active_locales");
    ASSERT_TRUE(error.has_value()) << c.text;
    EXPECT_EQ(error->code, i18n_error_code(c.code)) << c.text;
    EXPECT_EQ(error->message, c.message);
    // Comparing the whole object catches any further field being filled in.
    EXPECT_EQ(*error, I18nError::make(c.code, c.message)) << "only code and message are set";
  }
}

}  // namespace
}  // namespace velto::i18n::locale

namespace velto::i18n::locale {
namespace {

// Whatever canonicalize_locale returns passes the canonical check unchanged.
TEST(CheckCanonicalLocale, CanonicalFormIsAFixedPoint) {
  const char* tags[] = {"EN-latn-us",     "iw-IL",          "sh-BA",        "cmn-Hant-TW",       "und-SU",
                        "und-Qaai",       "sv-aaland",      "hy-arevela",   "en-GB-fonipa",      "art-lojban",
                        "ja-Latn-heploc", "de-FONIPA-1901", "en-u-KN-true", "en-t-iw-m0-ungegn", "en-Z-zz-a-aa-x-Q",
                        "sgn-GR",         "zh-guoyu",       "no-bokmal",    "und-Latn-DD"};
  for (const char* tag : tags) {
    const auto once = canonicalize_locale(tag);
    ASSERT_TRUE(once.text.has_value()) << tag << ": " << once.error;
    // For example iw-IL becomes he-IL, and he-IL must then come back as itself. If a second pass
    // changed the text, the spelling suggested by the check's error could be refused in its turn.
    EXPECT_EQ(canonicalize_locale(*once.text).text, once.text) << tag;
    EXPECT_EQ(check_canonical_locale(*once.text, "locales"), std::nullopt) << tag << " -> " << *once.text;
  }
}

}  // namespace
}  // namespace velto::i18n::locale
