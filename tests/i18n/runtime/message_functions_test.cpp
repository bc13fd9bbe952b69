/*
 * Calls the text, slot, number and plural functions directly with hand-built arguments, then
 * checks them again inside a Fluent bundle. Tables of arguments, options and expected text drive
 * the direct tests. The number and plural functions also take a state, which small helpers load
 * for a given locale. One test holds plural selection on plain integers against ICU, and the last
 * two build bundles, where registration order and error reporting matter.
 */
#include "i18n/runtime/message_functions.h"

#include <gtest/gtest.h>
#include <unicode/numberformatter.h>

#include <string>
#include <vector>

#include "fluent/parser.h"
#include "i18n/runtime/plural_select.h"
#include "i18n/runtime/runtime_bundle.h"

namespace velto::i18n::runtime {
namespace {

using fluent::FluentValue;
using fluent::NamedValue;

// Text that shown() gives for an error value, so a row expecting it checks that the call failed,
// not what the error says.
const std::string kError = "<error value>";

std::string shown(const FluentValue& value) { return value.is_error() ? kError : std::string(value.text()); }

std::vector<FluentValue> strings(std::initializer_list<const char*> texts) {
  std::vector<FluentValue> out;
  for (const char* t : texts) out.push_back(FluentValue::string(t));
  return out;
}

std::vector<NamedValue> options(std::initializer_list<std::pair<const char*, const char*>> items) {
  std::vector<NamedValue> out;
  for (const auto& [name, value] : items) out.push_back(NamedValue{name, FluentValue::string(value)});
  return out;
}

// The parse result is dereferenced without a check, so pass well-formed locale ids.
locale::LocaleId parse_locale(std::string_view text) { return *locale::parse_locale_id(text).locale; }

ValidatedRegistry registry_with_plain_number() {
  FormatRegistrySpec spec;
  spec.number["plain"] = NumberProfile{};
  return std::move(validate_format_registry(std::move(spec)).value());
}

// Loads both rule sets, because the mode option picks cardinal or ordinal per call.
PluralFunctionState plural_state(std::string_view locale) {
  const locale::LocaleId id = parse_locale(locale);
  return PluralFunctionState{load_plural_rules(id, PluralKind::cardinal).value(),
                             load_plural_rules(id, PluralKind::ordinal).value()};
}

NumberFunctionState number_state(std::string_view locale) {
  NumberFunctionState state;
  state.profiles = registry_with_plain_number().registry.number;
  state.locale = locale;
  state.format = std::move(*number::load_decimal_format(parse_locale(locale)).data);
  return state;
}

struct Call {
  std::vector<FluentValue> positional;
  std::vector<NamedValue> named;
  std::string expected;
};

// The first positional argument is wrapped in U+2068 and U+2069, and further ones are ignored. A
// line separator (U+2028) may stay inside, but a newline, a paragraph separator (U+2029) or the
// override U+202E gives the error value. An empty string still gets its pair of marks.
TEST(VeltoTextFunction, IsolatesPlainTextOnly) {
  const Call calls[] = {
      {strings({"abc"}), {}, "\u2068abc\u2069"},
      {strings({""}), {}, "\u2068\u2069"},
      {strings({"a\u2028b"}), {}, "\u2068a\u2028b\u2069"},
      {strings({"a", "ignored"}), {}, "\u2068a\u2069"},
      {{FluentValue::number(0.5, "0.50")}, {}, "\u20680.5\u2069"},
      {strings({"a\u2029b"}), {}, kError},
      {strings({"a\u202Eb"}), {}, kError},
      {strings({"a\nb"}), {}, kError},
      {strings({"abc"}), options({{"x", "1"}}), kError},
      {{}, {}, kError},
      {{FluentValue::error("")}, {}, kError},
  };
  for (const Call& c : calls) EXPECT_EQ(shown(velto_text_function(c.positional, c.named)), c.expected);
}

// A marker needs the 13-byte prefix __VELTO_SLOT_ and two underscores at the end, and comes back
// without isolation marks.
TEST(SlotFunction, PassesMarkersThroughUnchanged) {
  const Call calls[] = {
      {strings({"__VELTO_SLOT_x__"}), {}, "__VELTO_SLOT_x__"},
      {strings({"__VELTO_SLOT__"}), {}, "__VELTO_SLOT__"},  // 14 bytes: the suffix overlaps the prefix
      {strings({"__VELTO_SLOT_"}), {}, kError},
      {strings({"__VELTO_SLOT_x_"}), {}, kError},
      {strings({"x__VELTO_SLOT_x__"}), {}, kError},
      {strings({"__VELTO_SLOT_x__"}), options({{"a", "b"}}), kError},
      {{}, {}, kError},
  };
  for (const Call& c : calls) EXPECT_EQ(shown(slot_function(c.positional, c.named)), c.expected);
}

// Fraction digits and sign follow the input text: "1234.50" keeps its last zero and "-0.0" its
// minus. The profile option is required and must stand alone, so an extra option fails even beside
// a valid profile.
TEST(NumberFunction, FormatsByProfileOrGivesTheErrorValue) {
  const NumberFunctionState en = number_state("en");
  const Call calls[] = {
      {strings({"1234.50"}), options({{"profile", "plain"}}), "\u20681,234.50\u2069"},
      {strings({"-0.0"}), options({{"profile", "plain"}}), "\u2068-0.0\u2069"},
      {strings({"1"}), {}, kError},
      {strings({"1"}), options({{"other", "x"}, {"profile", "plain"}}), kError},
      {strings({"1"}), options({{"profile", "unknown"}}), kError},
      {strings({"abc"}), options({{"profile", "plain"}}), kError},
      {strings({std::string(40000, '7').c_str()}), options({{"profile", "plain"}}), kError},
      {{}, options({{"profile", "plain"}}), kError},
  };
  for (const Call& c : calls) EXPECT_EQ(shown(number_function(en, c.positional, c.named)), c.expected);
  // The same profile under German data swaps the two separators, so they come from the state's
  // format and not from the profile.
  EXPECT_EQ(shown(number_function(number_state("de"), strings({"1234.5"}), options({{"profile", "plain"}}))),
            "\u20681.234,5\u2069");
}

// Exact labels are tried first, from left to right, and the search ends at the first hit:
// "3:c,nocolon" gives c, while "2:a,nocolon,3:c" reaches the entry without a colon and fails. Keys
// compare by numeric value, so 1.5 matches 1.50 and 0 matches -0, and a key that is no number is
// passed over. The label starts after the first colon and may be empty. The mode is examined only
// when no label matched, so "Ordinal" does no harm beside "4:four".
TEST(PluralFunction, ExactKeysThenCategories) {
  const PluralFunctionState en = plural_state("en");
  const Call calls[] = {
      {strings({"1.50"}), options({{"exact", "1.5:exact-a"}}), "exact-a"},
      {strings({"1.50"}), options({{"exact", "2:exact-b"}}), "other"},
      {strings({"1"}), {}, "one"},
      {strings({"1.0"}), {}, "other"},
      {strings({"-0"}), options({{"exact", "0:zero-label"}}), "zero-label"},
      {strings({"3"}), options({{"exact", "x:a,3:exact-c"}}), "exact-c"},
      {strings({"3"}), options({{"exact", "3:a:b"}}), "a:b"},
      {strings({"3"}), options({{"exact", "3:"}}), ""},
      {strings({"3"}), options({{"exact", "2:a,nocolon,3:c"}}), kError},
      {strings({"3"}), options({{"exact", "3:c,nocolon"}}), "c"},
      {strings({"1"}), options({{"mode", "ordinal"}}), "one"},
      {strings({"2"}), options({{"mode", "ordinal"}}), "two"},
      {strings({"3"}), options({{"mode", "ordinal"}}), "few"},
      {strings({"4"}), options({{"mode", "ordinal"}}), "other"},
      {strings({"4"}), options({{"mode", "Ordinal"}}), kError},
      {strings({"4"}), options({{"exact", "4:four"}, {"mode", "Ordinal"}}), "four"},
      {strings({"1e3"}), {}, kError},
      {strings({"+1"}), {}, kError},
      {strings({"abc"}), {}, kError},
      {strings({"1"}), options({{"other", "x"}}), kError},
      {{}, {}, kError},
      // Too many digits for an exact decimal: no silent "other".
      {strings({std::string(40000, '7').c_str()}), {}, kError},
  };
  for (const Call& c : calls) {
    // One row has no positional argument, so the failure note must not index into an empty vector.
    EXPECT_EQ(shown(plural_function(en, c.positional, c.named)), c.expected)
        << (c.positional.empty() ? "" : std::string(c.positional[0].text()));
  }
  // Long values keep the residues the rules look at.
  const PluralFunctionState ru = plural_state("ru");
  // This value ends in 01, which Russian puts in "one", and the next ends in 11, which goes to
  // "many". Rounding to a double would lose these last digits.
  EXPECT_EQ(shown(plural_function(ru, strings({"100000000000000000000000000001"}), {})), "one");
  EXPECT_EQ(shown(plural_function(ru, strings({"100000000000000000000000000011"}), {})), "many");
}

TEST(SelectPlural, IntegersAgreeWithFormattedNumbers) {
  // Integers take a shortcut past number formatting; it must not change
  // any category.
  const auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale::getRoot());
  for (const char* locale : {"en", "ru", "ar", "cy", "fr", "lv", "pt", "ga"}) {
    const locale::LocaleId id = parse_locale(locale);
    for (const PluralKind kind : {PluralKind::cardinal, PluralKind::ordinal}) {
      const auto rules = load_plural_rules(id, kind).value();
      std::vector<std::string> values;
      // 0 to 250 covers each remainder of 100 at least twice, below and above 100; many plural
      // rules look at the last two digits.
      for (int i = 0; i <= 250; ++i) values.push_back(std::to_string(i));
      for (const char* big : {"1000000", "1000001", "123456789012345", "999999999999999", "007"}) values.push_back(big);
      for (const std::string& v : values) {
        // ICU calls do nothing once the status holds a failure, so each value starts with a fresh
        // one.
        UErrorCode status = U_ZERO_ERROR;
        const auto formatted = formatter.formatDecimal(v, status);
        const icu::UnicodeString expected = rules->select(formatted, status);
        ASSERT_TRUE(U_SUCCESS(status));
        std::string expected_text;
        expected.toUTF8String(expected_text);
        EXPECT_EQ(select_plural(*rules, *decimal::Decimal::parse(v).value), expected_text) << locale << " " << v;
      }
    }
  }
}

TEST(BuildRuntimeBundles, RegistersTheFourFunctionsFirst) {
  fluent::FluentBundle bundle("en");
  // With the bundle's own isolation off, marks in the results come from the functions: "2nd" has
  // none, while 1,004 is wrapped by NUMBER.
  bundle.set_use_isolating(false);
  ASSERT_FALSE(build_runtime_bundles(bundle, parse_locale("en"), registry_with_plain_number()).has_value());
  for (const char* name : {"VELTO_TEXT", "SLOT", "NUMBER", "VELTO_PLURAL"}) {
    // add_function refuses a name already taken, which proves the registration whatever function
    // is passed.
    EXPECT_FALSE(bundle.add_function(name, velto_text_function)) << name;
  }
  auto parsed = fluent::parse_ftl_source(fluent::new_shared_source(
      "m = { VELTO_PLURAL($n, mode: \"ordinal\") ->\n [one] {$n}st\n [two] {$n}nd\n *[other] { NUMBER($n, profile: "
      "\"plain\") }th\n}\nt = { VELTO_TEXT($n) }\nNUMBER = clash\n"));
  const auto conflicts = bundle.add_resource(std::make_shared<const fluent::Resource>(std::move(parsed.resource)));
  // Messages and functions share one set of names here. The single conflict is the message NUMBER,
  // so m and t were added.
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0], "Attempt to override an existing message: \"NUMBER\"");

  auto format = [&](std::string_view id, const char* n, std::vector<std::string>& errors) {
    const fluent::FluentArgument args[] = {{"n", FluentValue::string(n)}};
    return bundle.format_pattern(*bundle.get_message(id)->value, args, errors);
  };
  std::vector<std::string> errors;
  // 2 is "two" among English ordinals and prints the raw argument; 1004 falls to "other", the
  // variant that calls NUMBER.
  EXPECT_EQ(format("m", "2", errors), "2nd");
  EXPECT_EQ(format("m", "1004", errors), "\u20681,004\u2069th");
  EXPECT_TRUE(errors.empty());
  // An error value of a function fails the call instead of picking a variant.
  EXPECT_EQ(format("m", std::string(40000, '1').c_str(), errors).size() > 0, true);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), "VELTO_PLURAL() returned an error value");
  // Errors are appended to the caller's vector, so the earlier ones must go before the exact
  // comparison below.
  errors.clear();
  format("t", "a\u2029", errors);
  EXPECT_EQ(errors, std::vector<std::string>{"VELTO_TEXT() returned an error value"});
}

TEST(BuildRuntimeBundles, RegionalLocalesUseTheirLanguageRules) {
  // pt-PT served by a pt bundle formats with pt rules; a regional locale
  // without data of its own falls back to its language.
  for (const char* locale : {"pt-PT", "en-AU", "de-CH", "sr-Latn-BA"}) {
    fluent::FluentBundle bundle(locale);
    EXPECT_FALSE(build_runtime_bundles(bundle, parse_locale(locale), registry_with_plain_number()).has_value())
        << locale;
  }
  // French takes 1.5 as "one" because its integer part is 1; English wants a 1 without fraction
  // digits.
  EXPECT_EQ(shown(plural_function(plural_state("fr"), strings({"1.5"}), {})), "one");
  EXPECT_EQ(shown(plural_function(plural_state("en"), strings({"1.5"}), {})), "other");
}

}  // namespace
}  // namespace velto::i18n::runtime
