#include <gtest/gtest.h>

#include "i18n/locale/locale_data.h"

namespace velto::i18n::locale {
namespace {

TEST(LocaleDataOf, OwnDataOrAParentsIsOwnAndAnUnknownLanguageIsNot) {
  for (const char* name : {"en", "de_AT", "sr_Latn", "en_ZZ"}) {
    EXPECT_EQ(locale_data_of(name), LocaleData::Own) << name;
  }
  // Whatever the process's default locale, a language without data never
  // counts as having its own.
  EXPECT_NE(locale_data_of("qqq"), LocaleData::Own);
}

TEST(OpenLocaleData, OwnDataOrRootNeverTheProcessDefault) {
  struct Case {
    const char* name;
    const char* opened;
  };
  const Case cases[] = {{"de", "de"}, {"de_AT", "de_AT"}, {"qqq", "root"}, {"", "root"}};
  for (const Case& c : cases) {
    const Bundle bundle = open_locale_data(c.name);
    ASSERT_NE(bundle, nullptr) << c.name;
    UErrorCode status = U_ZERO_ERROR;
    EXPECT_STREQ(ures_getLocaleByType(bundle.get(), ULOC_ACTUAL_LOCALE, &status), c.opened) << c.name;
  }
}

}  // namespace
}  // namespace velto::i18n::locale
