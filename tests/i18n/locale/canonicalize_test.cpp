/*
 * Pins down the exact text that locale canonicalization gives, the exact error for refused input,
 * and the writing direction derived from a locale. Small tables pair an input with its answer,
 * while a larger generated set holds canonicalize_locale against parse_and_canonicalize_locale
 * followed by write_locale_id. The last test makes the library's allocations fail through
 * icu_memory. That setting outlives the call that made it, so it has to be switched off before an
 * ordinary check follows.
 */
#include "i18n/locale/canonicalize.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "i18n/icu/icu_memory.h"
#include "i18n/locale/check_canonical.h"
#include "i18n/locale/direction.h"

namespace velto::i18n::locale {
namespace {

TEST(CanonicalizeLocale, AppliesCldrAliases) {
  // An alias can reach beyond the subtag it starts from: sh becomes sr and brings the script Latn,
  // the variant in sv-aaland becomes the region AX, and hepburn with heploc becomes the single
  // variant alalc97. Aliases also apply to the language inside a t extension, as in en-t-iw. Rows
  // such as en-US-posix and und must come through unchanged.
  const std::string cases[][2] = {
      {"EN-latn-us", "en-Latn-US"},
      {"iw", "he"},
      {"sh", "sr-Latn"},
      {"cmn-TW", "zh-TW"},
      {"und-SU", "und-RU"},
      {"und-Qaai", "und-Zinh"},
      {"art-lojban", "jbo"},
      {"sr-Latn-YU", "sr-Latn-RS"},
      {"en-840", "en-US"},
      {"mo", "ro"},
      {"iw-IL-u-ca-hebrew", "he-IL-u-ca-hebrew"},
      {"en-t-iw", "en-t-he"},
      {"hy-arevela", "hy"},
      {"sv-aaland", "sv-AX"},
      {"ja-Latn-hepburn-heploc", "ja-Latn-alalc97"},
      {"en-US-posix", "en-US-posix"},
      {"und", "und"},
  };
  for (const auto& c : cases) {
    const auto result = canonicalize_locale(c[0]);
    // Stops the test here on failure, because the next line dereferences the optional.
    ASSERT_TRUE(result.text.has_value()) << c[0] << ": " << result.error;
    EXPECT_EQ(*result.text, c[1]) << c[0];
  }
}

TEST(CanonicalizeLocale, ReportsFailuresWithQuotedInput) {
  const std::string cases[][2] = {
      {"", "locale must not be empty"},
      {"en_US", "invalid Unicode locale identifier \"en_US\": The given language subtag is invalid"},
      {"en-US-", "invalid Unicode locale identifier \"en-US-\": Invalid subtag"},
      {"en-u", "invalid Unicode locale identifier \"en-u\": Invalid extension"},
      {"en-a-bc-a-de", "invalid Unicode locale identifier \"en-a-bc-a-de\": Duplicated extension"},
      {"en\tUS", "invalid Unicode locale identifier \"en\\tUS\": The given language subtag is invalid"},
      {"\"q\"", "invalid Unicode locale identifier \"\\\"q\\\"\": The given language subtag is invalid"},
      {std::string("en-\0", 4), "invalid Unicode locale identifier \"en-\\0\": Invalid subtag"},
      {"en-\xe2\x80\x8f", "invalid Unicode locale identifier \"en-\\u{200f}\": Invalid subtag"},
  };
  for (const auto& c : cases) {
    const auto result = canonicalize_locale(c[0]);
    EXPECT_FALSE(result.text.has_value()) << c[0];
    EXPECT_EQ(result.error, c[1]);
  }
}

TEST(CanonicalizeLocale, SurvivesHugeWellFormedInput) {
  // Many distinct variants: well formed, and still answered quickly.
  std::string huge = "en";
  // Gives v10000 up to v29999. They must be distinct, because a repeated variant is an error, and
  // their equal length makes text order the same as number order, so v10000 is still first once
  // the variants are sorted.
  for (int i = 0; i < 20000; ++i) huge += "-v" + std::to_string(10000 + i);
  const auto result = canonicalize_locale(huge);
  // The error text quotes the input, here about 140,000 characters, so just its start is printed.
  ASSERT_TRUE(result.text.has_value()) << result.error.substr(0, 80);
  EXPECT_EQ(result.text->substr(0, 9), "en-v10000");
}

TEST(LocaleDirection, FollowsTheLikelyScript) {
  struct Case {
    std::string text;
    std::optional<Direction> direction;
  };
  // A script in the id outranks the language (ar-Latn is ltr), and a region can change the likely
  // script (pa is ltr, pa-PK is rtl). With an unknown language the region may still decide, as
  // zzz-IL shows. A locale without a known direction gives nullopt with an empty error, so callers
  // must tell that apart from a refused id.
  const Case cases[] = {
      {"ar", Direction::rtl},     {"en", Direction::ltr},      {"und-IL", Direction::rtl}, {"und", std::nullopt},
      {"und-Brai", std::nullopt}, {"sr-Latn", Direction::ltr}, {"iw", Direction::rtl},     {"ar-Latn", Direction::ltr},
      {"he-IL", Direction::rtl},  {"zzz", std::nullopt},       {"zzz-IL", Direction::rtl}, {"und-ZZ", std::nullopt},
      {"ja", Direction::ltr},     {"dv", Direction::rtl},      {"und-Zyyy", std::nullopt}, {"und-Zinh", std::nullopt},
      {"und-Zmth", std::nullopt}, {"und-Qaai", std::nullopt},  {"fa-AF", Direction::rtl},  {"pa-PK", Direction::rtl},
      {"pa", Direction::ltr},
  };
  for (const auto& c : cases) {
    const auto result = locale_direction(c.text);
    EXPECT_TRUE(result.error.empty()) << c.text;
    EXPECT_EQ(result.direction, c.direction) << c.text;
  }
  // Refused ids carry the same texts as those from canonicalize_locale.
  EXPECT_EQ(locale_direction("en_US").error,
            "invalid Unicode locale identifier \"en_US\": The given language subtag is invalid");
  EXPECT_EQ(locale_direction("").error, "locale must not be empty");
}

TEST(LocaleDirection, ScriptListsHoldTheNamedScripts) {
  for (const char* s : {"Arab", "Hebr", "Syrc", "Thaa", "Nkoo", "Adlm", "Rohg"}) {
    EXPECT_EQ(script_direction(s), Direction::rtl) << s;
  }
  for (const char* s : {"Latn", "Cyrl", "Grek", "Hani", "Hans", "Hant", "Jpan", "Kore", "Deva"}) {
    EXPECT_EQ(script_direction(s), Direction::ltr) << s;
  }
  // Lookup is by exact spelling: latn in lower case finds nothing, and neither does the empty
  // string.
  for (const char* s : {"Brai", "Zyyy", "Zinh", "Zmth", "Zzzz", "latn", ""}) {
    EXPECT_EQ(script_direction(s), std::nullopt) << s;
  }
  EXPECT_EQ(direction_name(Direction::rtl), "rtl");
  EXPECT_EQ(direction_name(Direction::ltr), "ltr");
}

}  // namespace
}  // namespace velto::i18n::locale

namespace velto::i18n::locale {
namespace {

// canonicalize_locale answers `language[-Script][-REGION]` without the
// general parse; both roads must agree on every such id, aliased or not.
TEST(CanonicalizeLocale, SimpleIdsAgreeWithTheGeneralParse) {
  // Malformed ids are mixed in on purpose, since the short road must also refuse what the general
  // parse refuses, such as en-, en--us and en-12.
  std::vector<std::string> ids = {"EN",
                                  "en-us",
                                  "EN-latn-us",
                                  "iw",
                                  "iw-IL",
                                  "sh",
                                  "sh-ba",
                                  "und",
                                  "und-SU",
                                  "zh-hant-tw",
                                  "cmn-TW",
                                  "es-419",
                                  "mo",
                                  "no",
                                  "tl",
                                  "in-ID",
                                  "ji",
                                  "aar",
                                  "sr-Cyrl",
                                  "az-AZ",
                                  "hy-SU",
                                  "ru-SU",
                                  "qaa",
                                  "en-Qaaa-AA",
                                  "de-DD",
                                  "en-BU",
                                  "en-",
                                  "-en",
                                  "e",
                                  "en--us",
                                  "en-usa",
                                  "en-12",
                                  "en-1234",
                                  "abcd",
                                  "en-Latn-US-x",
                                  "abc-latn-419",
                                  "ABC-LATN-419",
                                  "en-US-",
                                  "en-a",
                                  "en-Latn-US-POSIX",
                                  "-",
                                  "sgn-BR",
                                  "cnr-ME",
                                  "en-US-US"};
  for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
    char tag[ULOC_FULLNAME_CAPACITY];
    // The status starts afresh for each locale, because ICU functions return at once when handed a
    // failed status, and one bad tag would then drop the rest.
    UErrorCode status = U_ZERO_ERROR;
    uloc_toLanguageTag(uloc_getAvailable(i), tag, sizeof tag, true, &status);
    if (U_SUCCESS(status)) ids.emplace_back(tag);
  }
  const char* langs[] = {"en", "iw", "sh", "und", "zh", "no", "tl", "mo", "in", "ji", "hy", "sr", "aa", "xyz"};
  const char* scripts[] = {"", "-Latn", "-Cyrl", "-Qaai", "-Hans", "-Zzzz"};
  const char* regions[] = {"", "-US", "-SU", "-DD", "-BU", "-YU", "-419", "-062", "-TP", "-ZR", "-CS"};
  // Crosses 14 languages, 6 scripts and 11 regions into 924 ids, so that aliased and plain subtags
  // meet in each position, for example sh with and without a script that its own alias would
  // supply.
  for (const char* l : langs)
    for (const char* s : scripts)
      for (const char* r : regions) ids.push_back(std::string(l) + s + r);
  for (const auto& id : ids) {
    auto general = parse_and_canonicalize_locale(id);
    auto text = canonicalize_locale(id);
    // The general parse decides which branch applies; on refusal the error texts must match too,
    // not just the fact of failing.
    if (general.locale) {
      ASSERT_TRUE(text.text.has_value()) << id;
      EXPECT_EQ(*text.text, write_locale_id(*general.locale)) << id;
    } else {
      EXPECT_FALSE(text.text.has_value()) << id;
      EXPECT_EQ(text.error, general.error) << id;
    }
  }
}

// Each of the library's allocations failing in turn, for each way into the
// alias data and the likely subtags: std::bad_alloc or the right answer
// (never "no alias", nor a noncanonical locale accepted), the reserve held
// again by the next call, and the right answer once memory is back.
TEST(CanonicalizeLocale, RunningOutOfMemoryIsBadAllocNeverAnotherAnswer) {
  struct Case {
    const char* name;
    std::function<std::string()> call;
    std::string answer;
  };
  // Each call returns a string so that the four share one signature, and "none" stands for a
  // missing result, which matches no expected answer. The inputs all hold an alias (iw, mo), so an
  // alias lookup that quietly failed would change the text.
  const Case cases[] = {
      {"canonicalize", [] { return canonicalize_locale("iw-u-ca-islamic-civil").text.value_or("none"); },
       "he-u-ca-islamic-civil"},
      {"transform", [] { return canonicalize_locale("en-t-iw").text.value_or("none"); }, "en-t-he"},
      {"direction",
       [] {
         const auto result = locale_direction("mo");
         return result.direction ? std::string(direction_name(*result.direction)) : "none";
       },
       "ltr"},
      {"check", [] { return check_canonical_locale("iw", "active_locales").value_or(I18nError{}).message; },
       "active_locales must use canonical locale \"he\", got \"iw\""},
  };
  for (const auto& c : cases) {
    int failures = 0;
    for (std::uint64_t n = 0; n < 5000; ++n) {
      // Lets n allocations succeed and then fails one: n = 0 hits the first, n = 1 the second, and
      // so on through the call.
      icu_memory::fail_allocations(n, 1);
      try {
        // An answer despite the failure is acceptable, but it must be the right one and leave the
        // reserve in place.
        EXPECT_EQ(c.call(), c.answer) << c.name << " " << n;
        EXPECT_TRUE(icu_memory::reserve_held()) << c.name << " " << n;
      } catch (const std::bad_alloc&) {
        ++failures;
      }
      // Switches the injection off and reads what was left of it. A count of 0 means that the
      // planned failure was used up, so the call made more than n allocations.
      const bool reached = icu_memory::fail_allocations(0, 0).count == 0;
      if (reached) {
        // Right after a failure, the very next allocation fails as well. The call must throw
        // rather than answer, and the count of 0 shows that it did ask for memory.
        icu_memory::fail_allocations(0, 1);
        EXPECT_THROW(c.call(), std::bad_alloc) << c.name << " " << n;
        EXPECT_EQ(icu_memory::fail_allocations(0, 0).count, 0u) << c.name << " " << n;
      }
      EXPECT_EQ(c.call(), c.answer) << c.name << " " << n;
      // The failure was not reached, so n has passed the last allocation of the call and larger
      // values would test nothing new.
      if (!reached) break;
    }
    // Without this the loop would also pass if no failure had ever come through as an exception.
    EXPECT_GT(failures, 0) << c.name;
  }
}

}  // namespace
}  // namespace velto::i18n::locale
