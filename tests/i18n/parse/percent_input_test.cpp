/*
 * Checks how a typed percentage becomes an exact ratio. A parser holds number symbols and three
 * affix patterns, written by hand for English or learned from locale data; parsing strips the
 * matching prefix and suffix, reads the rest as a number and moves the point two places left.
 * Further tests cover learning while allocations fail, splitting a formatted probe into its
 * affixes, and the JSON entry points, which look up the profile before the locale.
 */
#include "i18n/parse/percent_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "i18n/icu/icu_memory.h"
#include "i18n/parse/number_methods.h"
#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

using testing::english_symbols;
using testing::parsed_locale;

// A hand-made parser keeps the affix cases apart from the locale data; EnglishLearnsThreePatterns
// checks that learning "en" gives the same patterns and symbols.
PercentInputParser english_parser() {
  PercentInputParser p;
  p.numbers = english_symbols();
  p.patterns = {PercentPattern{"-", "%", true}, PercentPattern{"+", "%", false}, PercentPattern{"", "%", false}};
  return p;
}

PercentInputParser learned(const std::string& tag) {
  auto built = build_percent_parser(parsed_locale(tag), "pct");
  EXPECT_TRUE(built.ok()) << tag << ": " << (built.ok() ? "" : built.error().message);
  return built.ok() ? built.value() : PercentInputParser{};
}

std::string shown(const NumberParseResult& r) { return write_number_parse_result(r); }

TEST(PercentInput, EnglishLearnsThreePatterns) {
  const auto p = learned("en");
  EXPECT_EQ(p.patterns[kNegativePercentPattern], (PercentPattern{"-", "%", true}));
  EXPECT_EQ(p.patterns[kSignedPercentPattern], (PercentPattern{"+", "%", false}));
  EXPECT_EQ(p.patterns[kStandardPercentPattern], (PercentPattern{"", "%", false}));
  EXPECT_EQ(p.numbers, english_symbols());
}

TEST(PercentInput, RequiredAffix) {
  const auto p = english_parser();
  // Fraction digits are kept, so "100%" gives "1.00" and "-0%" gives "-0.00". In "--5%" the
  // pattern takes one minus and the number keeps the other, and the two do not cancel. A lone "%"
  // has its affix but no number, hence "empty", while "" lacks the affix itself.
  struct Case {
    std::string input;
    const char* state;
    const char* value_or_kind;
  } cases[] = {
      {"5%", "valid", "0.05"},
      {"-5%", "valid", "-0.05"},
      {"+5%", "valid", "0.05"},
      {"--5%", "valid", "-0.05"},
      {"12.5%", "valid", "0.125"},
      {"100%", "valid", "1.00"},
      {"1,234,567.89%", "valid", "12345.6789"},
      {"007%", "valid", "0.07"},
      {"0%", "valid", "0.00"},
      {"-0%", "valid", "-0.00"},
      {"5", "incomplete", "missing_percent_affix"},
      {"", "incomplete", "missing_percent_affix"},
      {"%", "incomplete", "empty"},
      {"%5", "invalid", "wrong_percent_affix"},
      {"5\xd9\xaa", "invalid", "wrong_percent_affix"},
      {"5 %", "invalid", "whitespace"},
      {"5\xe2\x80\x8e%", "valid", "0.05"},
      {"\xe2\x80\x8f"
       "5%\xe2\x80\x8f",
       "valid", "0.05"},
      {"5%\xe2\x80\xae", "invalid", "bidi_control"},
      {"\xe2\x81\xa6"
       "5%",
       "invalid", "bidi_control"},
      {"1,23%", "incomplete", "unfinished_group"},
      {"0." + std::string(32766, '0') + "1%", "invalid", "number_out_of_range"},
      {"0." + std::string(32766, '0') + "0%", "valid", "0"},
  };
  // The last two inputs have 32767 decimals, and dividing by 100 would need 32769: the one ending
  // in 1 is refused, while the all-zero one falls back to plain "0".
  for (const auto& c : cases) {
    const auto r = parse_percent_input(p, PercentAffix::Required, c.input);
    EXPECT_EQ(json_name(r.state), c.state) << c.input;
    if (r.is_valid()) {
      EXPECT_EQ(*r.value, c.value_or_kind) << c.input;
    } else {
      EXPECT_EQ(r.error, c.value_or_kind) << c.input;
    }
  }
}

TEST(PercentInput, OmittedAffix) {
  const auto p = english_parser();
  EXPECT_EQ(shown(parse_percent_input(p, PercentAffix::Omit, "5")), R"({"state":"valid","value":"0.05","error":null})");
  EXPECT_EQ(*parse_percent_input(p, PercentAffix::Omit, "-5").value, "-0.05");
  EXPECT_EQ(*parse_percent_input(p, PercentAffix::Omit, "50").value, "0.50");
  // With Omit the whole text is the number, so even the correct sign counts as a bad digit.
  EXPECT_EQ(parse_percent_input(p, PercentAffix::Omit, "5%").error, "foreign_or_invalid_digit");
  // Omit never looks for bidi characters: the mark is a foreign digit.
  EXPECT_EQ(parse_percent_input(p, PercentAffix::Omit, "5\xe2\x80\x8e").error, "foreign_or_invalid_digit");
}

TEST(PercentInput, LearnedFromLocaleData) {
  // French: U+00A0 before the sign; an ordinary space is the wrong affix.
  const auto fr = learned("fr");
  EXPECT_EQ(fr.patterns[kStandardPercentPattern].suffix, "\xc2\xa0%");
  EXPECT_EQ(parse_percent_input(fr, PercentAffix::Required, "12,5\xc2\xa0%").value, "0.125");
  EXPECT_EQ(parse_percent_input(fr, PercentAffix::Required, "12,5 %").error, "wrong_percent_affix");

  // Arabic digits: the sign is U+066A, and ASCII "%" is the wrong affix.
  const auto ar = learned("ar-EG");
  EXPECT_NE(ar.patterns[kStandardPercentPattern].suffix.find("\xd9\xaa"), std::string::npos);
  // The input below is put together from the learned digit and affixes, so it follows whatever
  // text the data gives for them.
  const std::string five = ar.numbers.digits[5];
  const auto& standard = ar.patterns[kStandardPercentPattern];
  EXPECT_EQ(parse_percent_input(ar, PercentAffix::Required, standard.prefix + five + standard.suffix).value, "0.05");
  EXPECT_EQ(parse_percent_input(ar, PercentAffix::Required, five + "%").error, "wrong_percent_affix");

  // Persian: the typed minus without its invisible mark still reads.
  const auto fa = learned("fa");
  const auto& negative = fa.patterns[kNegativePercentPattern];
  const auto r =
      parse_percent_input(fa, PercentAffix::Required, negative.prefix + fa.numbers.digits[5] + negative.suffix);
  EXPECT_EQ(r.value, std::optional<std::string>("-0.05")) << negative.prefix << "|" << negative.suffix;
}

// Each of the library's allocations failing in turn while a parser is
// learned: std::bad_alloc, or the parser learned with nothing failing and
// the reserve held.
TEST(PercentInput, RunningOutOfMemoryWhileLearningIsBadAlloc) {
  // Learned before failures are switched on, as the yardstick for runs that get through.
  const auto expected = learned("bn");
  int failures = 0;
  for (std::uint64_t n = 0; n < 5000; ++n) {
    // Lets n allocations pass and makes the next one fail, so the failure point moves one step
    // further each round.
    icu_memory::fail_allocations(n, 1);
    try {
      const auto built = build_percent_parser(parsed_locale("bn"), "pct");
      ASSERT_TRUE(built.ok()) << n;
      EXPECT_EQ(built.value().patterns, expected.patterns) << n;
      EXPECT_EQ(built.value().numbers, expected.numbers) << n;
      EXPECT_TRUE(icu_memory::reserve_held()) << n;
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    // Clears the setting for the next round. A count still left means the failure was never used,
    // so learning needed no more than n allocations and later rounds would show nothing new.
    if (icu_memory::fail_allocations(0, 0).count != 0) break;
  }
  // Guards against a loop that ends at once because no allocation was ever made to fail.
  EXPECT_GT(failures, 0);
}

TEST(PercentInput, ProbeWithoutTheLocalizedNumberFails) {
  // The probe text has to contain the formatted number whole; "1,234" does not occur in "12%", so
  // there is nothing to split around.
  const auto e = split_percent_affixes("12%", "1,234", false, "share");
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error().code, "I18N_PERCENT_PARSE_DATA");
  EXPECT_EQ(e.error().message, "percent profile \"share\" did not preserve its localized number");
  // Before "1,234" stand a left-to-right mark and "-", after it a right-to-left mark and "%"; both
  // marks are dropped from the pattern.
  const auto ok = split_percent_affixes("\xe2\x80\x8e-1,234\xe2\x80\x8f%", "1,234", true, "share");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), (PercentPattern{"-", "%", true}));
}

TEST(NumberMethods, ProfileThenLocaleThenResult) {
  FormatRegistrySpec registry;
  registry.number.insert_or_assign("sci", NumberProfile{{NumberNotation::DecimalOrScientific}});
  registry.percent.insert_or_assign("share", PercentProfile{{PercentAffix::Required}});

  auto number = parse_number_json(registry, "en", "sci", "1.5e3");
  ASSERT_TRUE(number.ok());
  EXPECT_EQ(number.value(), R"({"state":"valid","value":"1500","error":null})");
  auto percent = parse_percent_json(registry, "en", "share", "-50%");
  ASSERT_TRUE(percent.ok());
  EXPECT_EQ(percent.value(), R"({"state":"valid","value":"-0.50","error":null})");

  // The locale and the profile are both bad here and the profile is reported: "sci" is registered
  // for numbers only.
  auto unknown = parse_percent_json(registry, "not a locale", "sci", "5%");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code, "I18N_FORMAT_PROFILE_UNKNOWN");
  EXPECT_EQ(unknown.error().message, "unknown percent format profile \"sci\"");
  auto bad_locale = parse_number_json(registry, "e", "sci", "5");
  ASSERT_FALSE(bad_locale.ok());
  EXPECT_EQ(bad_locale.error().code, "I18N_FORMAT_LOCALE");
}

}  // namespace
}  // namespace velto::i18n::parse
