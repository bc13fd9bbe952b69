#include "i18n/locale/alias_index.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "i18n/locale/canonicalize.h"

namespace velto::i18n::locale {
namespace {

// What the locale library's own canonicalization makes of a language id.
std::string library_canonical(const std::string& tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
  loc.canonicalize(status);
  EXPECT_TRUE(U_SUCCESS(status)) << tag;
  std::string out = *loc.getLanguage() ? loc.getLanguage() : "und";
  if (*loc.getScript()) out += std::string("-") + loc.getScript();
  if (*loc.getCountry()) out += std::string("-") + loc.getCountry();
  std::string variants = loc.getVariant();
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < variants.size();) {
    auto end = variants.find('_', start);
    if (end == std::string::npos) end = variants.size();
    if (end > start) {
      std::string v = variants.substr(start, end - start);
      for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      parts.push_back(v);
    }
    start = end + 1;
  }
  std::sort(parts.begin(), parts.end());
  for (const auto& v : parts) out += "-" + v;
  return out;
}

// The shortcut for ids without aliased subtags must agree with the full
// canonicalization on every locale the data knows, and on ids built from
// the alias rules themselves.
TEST(AliasIndex, SkipsOnlyIdsTheLibraryLeavesUnchanged) {
  std::vector<std::string> tags = {
      "en-GB-oed", "hy-arevmda",  "sgn-BE-FR",   "zh-Hans-CN", "de-DD",  "und-Qaai", "ja-Latn-heploc-hepburn",
      "sv-aaland", "en-polytoni", "cel-gaulish", "en-GB",      "en-oed", "eng-US",   "und-004",
      "ru-SU",     "und-Latn-YU"};
  for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
    char tag[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_toLanguageTag(uloc_getAvailable(i), tag, sizeof tag, true, &status);
    if (U_SUCCESS(status)) tags.emplace_back(tag);
  }
  int skipped = 0;
  for (const auto& tag : tags) {
    auto parsed = parse_locale_id(tag);
    if (!parsed.locale) continue;  // legacy forms the strict parser refuses
    const auto& l = *parsed.locale;
    // Extensions are canonicalized by us alone (the library folds some into variants).
    if (l.unicode || l.transform || !l.others.empty() || !l.private_use.empty()) continue;
    if (!may_have_alias(parsed.locale->id)) ++skipped;
    const auto ours = canonicalize_locale(tag);
    ASSERT_TRUE(ours.text.has_value()) << tag;
    EXPECT_EQ(*ours.text, library_canonical(tag)) << tag;
  }
  EXPECT_GT(skipped, 500);
}

}  // namespace
}  // namespace velto::i18n::locale
