/*
 * Compares the group sizes read from number patterns with those of ICU's own formatter. One test
 * runs both over the available locales, six numbering choices and two styles, and requires the
 * same sizes or a failure on both sides. The other feeds literal patterns to the reader, to cover
 * quoting, padding and negative parts without locale data.
 */
#include <gtest/gtest.h>
#include <unicode/decimfmt.h>
#include <unicode/uloc.h>

#include <memory>
#include <string>
#include <vector>

#include "i18n/number/icu_support.h"

namespace velto::i18n::number {
namespace {

// What ICU's own number format of the style reports: the oracle the
// pattern reading must agree with.
std::optional<GroupingSizes> icu_format_grouping(const icu::Locale& locale, UNumberFormatStyle style,
                                                 UErrorCode& status) {
  std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(locale, style, status));
  if (U_FAILURE(status)) return std::nullopt;
  // An algorithmic system such as roman yields a rule-based format, which has no grouping to ask
  // for. That is turned into an error status.
  const auto* df = dynamic_cast<const icu::DecimalFormat*>(nf.get());
  if (df == nullptr) {
    status = U_UNSUPPORTED_ERROR;
    return std::nullopt;
  }
  const auto clamp = [](int32_t size) { return static_cast<std::uint8_t>(size <= 0 ? 0 : size > 255 ? 255 : size); };
  GroupingSizes out;
  out.primary = df->isGroupingUsed() ? clamp(df->getGroupingSize()) : 0;
  const std::uint8_t secondary = clamp(df->getSecondaryGroupingSize());
  // A secondary size of zero means that the primary one repeats, so "#,##0" counts as 3 and 3.
  out.secondary = secondary == 0 ? out.primary : secondary;
  return out;
}

TEST(PatternGrouping, AgreesWithIcusFormatsInEveryLocale) {
  std::size_t compared = 0;
  for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
    for (const char* numbers :
         {"", "@numbers=arab", "@numbers=deva", "@numbers=latn", "@numbers=hanidec", "@numbers=roman"}) {
      const std::string name = std::string(uloc_getAvailable(i)) + numbers;
      const icu::Locale locale(name.c_str());
      for (const UNumberFormatStyle style : {UNUM_DECIMAL, UNUM_CURRENCY}) {
        UErrorCode theirs_status = U_ZERO_ERROR;
        UErrorCode ours_status = U_ZERO_ERROR;
        const auto theirs = icu_format_grouping(locale, style, theirs_status);
        const auto ours = pattern_grouping(locale, style, ours_status);
        // A locale that both sides refuse agrees as well and is skipped below; a refusal on one
        // side alone ends the test.
        ASSERT_EQ(ours.has_value(), theirs.has_value()) << name << " " << style << " " << u_errorName(ours_status);
        if (!ours) continue;
        EXPECT_EQ(ours->primary, theirs->primary) << name << " " << style;
        EXPECT_EQ(ours->secondary, theirs->secondary) << name << " " << style;
        ++compared;
      }
    }
  }
  // Without this floor the test would pass even if nearly every pair had been skipped.
  EXPECT_GT(compared, 5000u);
}

TEST(PatternGrouping, ReadsTheGroupsOfAPattern) {
  struct Case {
    std::u16string pattern;
    int primary;
    int secondary;
  };
  // The two groups nearest the decimal point count: "#,##,###,##0" gives 3 and 3, and its outer
  // pair is ignored. The comma in the quoted '#,' and the pad character after * open no group.
  const Case cases[] = {
      {u"#,##0.###", 3, 3},    {u"#,##,##0.###", 3, 2},          {u"0.###", 0, 0},
      {u"#,##0%", 3, 3},       {u"¤#,##0.00;(¤#,##0.00)", 3, 3}, {u"'#,'#,##0", 3, 3},
      {u"*x#,##0", 3, 3},      {u"#,###,##0.00 ¤", 3, 3},        {u"#0", 0, 0},
      {u"#,##,###,##0", 3, 3},
  };
  for (const Case& c : cases) {
    const GroupingSizes sizes = grouping_of_pattern(c.pattern);
    EXPECT_EQ(sizes.primary, c.primary) << std::string(c.pattern.begin(), c.pattern.end());
    EXPECT_EQ(sizes.secondary, c.secondary) << std::string(c.pattern.begin(), c.pattern.end());
  }
}

}  // namespace
}  // namespace velto::i18n::number
