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

}  // namespace
}  // namespace velto::i18n::locale
