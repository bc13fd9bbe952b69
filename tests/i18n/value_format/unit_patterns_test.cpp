#include <gtest/gtest.h>

#include <unicode/resbund.h>

#include <string>
#include <vector>

#include "i18n/value_format/unit_patterns.h"

namespace velto::i18n::value_format {
namespace {

// Every unit of the English long table, in every width, for locales of
// several families: each plural form falls back on its own, so "other" is
// always found.
TEST(UnitPatterns, EveryUnitHasPatternsInEveryWidth) {
  std::vector<std::string> units;
  UErrorCode status = U_ZERO_ERROR;
  icu::ResourceBundle en(U_ICUDATA_NAME "-unit", icu::Locale("en"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  icu::ResourceBundle table = en.get("units", status);
  while (table.hasNext() && U_SUCCESS(status)) {
    icu::ResourceBundle category = table.getNext(status);
    const std::string name = category.getKey();
    if (name == "compound" || name == "coordinate" || category.getType() != URES_TABLE) continue;
    while (category.hasNext() && U_SUCCESS(status)) {
      icu::ResourceBundle unit = category.getNext(status);
      if (unit.getType() == URES_TABLE) units.emplace_back(unit.getKey());
    }
  }
  EXPECT_GT(units.size(), 150u);
  int missing = 0;
  for (const char* tag : {"en", "de-CH", "es-MX", "ar", "ja", "ceb", "sr-Cyrl-ME", "zh-Hant-HK", "ia", "xx"}) {
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    for (const auto width : {UnitWidth::Long, UnitWidth::Short, UnitWidth::Narrow}) {
      for (const auto& unit : units) {
        if (!find_unit_patterns(locale, width, unit) && ++missing <= 20) {
          ADD_FAILURE() << tag << " " << static_cast<int>(width) << " " << unit;
        }
      }
    }
  }
  EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace velto::i18n::value_format
