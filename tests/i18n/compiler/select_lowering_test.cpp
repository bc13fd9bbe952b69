// Select lowering: plural and string selects, exact keys, ordinal mode, the
// variant layout and the refusals in their order.
#include <gtest/gtest.h>

#include <string>

#include "i18n/compiler/internal_ids.h"
#include "lowering_fixture.h"

namespace velto::i18n {
namespace {

using testing::LoweringGraph;

// Only count and amount can drive a plural select and tone a string select. The scalar, datetime
// and Slot entries are there to be refused as selectors, and $any also serves as plain text inside
// a variant.
ParameterContract select_contract() {
  return {{"count", "int"},  {"amount", "Decimal"}, {"tone", "str"},
          {"any", "scalar"}, {"when", "datetime"},  {"link", "Slot"}};
}

// Lowers one pattern as the message "msg" in a graph of its own. The optional output receives the
// full source, prefix included, because error and operation ranges are offsets into that and not
// into the pattern.
I18nResult<LoweredPattern> lower_message(const std::string& pattern, std::string* source_out = nullptr) {
  LoweringGraph g;
  g.contract = select_contract();
  const std::string source = "msg = " + pattern + "\n";
  // Filled before lowering, so callers can also cut ranges when the pattern is refused.
  if (source_out) *source_out = source;
  g.add("app/en.ftl", source);
  return g.lower("msg");
}

TEST(SelectLowering, PluralSelectWithExactKeyAndProfile) {
  std::string source;
  auto lowered = lower_message(
      "{ $count ->\n    [0] No items\n    [one] One item\n   *[other] { NUMBER($count, profile: \"compact\") } items\n}",
      &source);
  ASSERT_TRUE(lowered.ok()) << lowered.error().message;
  // The id stands in two places, paired with its value in the selector's exact option and as the
  // variant's key, and the two have to agree.
  const std::string zero = exact_variant_key("0");
  const std::string selector = "VELTO_PLURAL($count, exact: \"0:" + zero + "\")";
  // The layout is fixed and ignores the authored indent: four blanks before each variant, with the
  // default's "*" after them, and one blank before the closing brace.
  EXPECT_EQ(lowered.value().text, "{ " + selector + " ->\n    [" + zero + "] No items\n    [one] One item\n" +
                                      "    *[other] { NUMBER($count, profile: \"compact\") } items\n }");
  const auto& ops = lowered.value().operations;
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, "plural-selector");
  EXPECT_EQ(ops[0].detail, "0");
  EXPECT_EQ(ops[0].generated_start, 2u);
  // The range covers the whole VELTO_PLURAL call, including the exact option, while the authored
  // range below is just "$count".
  EXPECT_EQ(ops[0].generated_end, 2u + selector.size());
  EXPECT_EQ(source.substr(ops[0].authored_start, ops[0].authored_end - ops[0].authored_start), "$count");
  EXPECT_EQ(ops[1].kind, "number");
  EXPECT_EQ(ops[1].detail, "compact");
  // Cutting the nested range out of the full text shows that its offsets were moved past the
  // selector and the variants before it.
  EXPECT_EQ(lowered.value().text.substr(ops[1].generated_start, ops[1].generated_end - ops[1].generated_start),
            "NUMBER($count, profile: \"compact\")");
}

TEST(SelectLowering, SelectorForms) {
  struct Case {
    std::string pattern;
    std::string text;
    // Empty for string selects, which keep their selector as written and record no selector
    // operation.
    std::optional<std::string> kind;
    std::optional<std::string> detail;
  };
  // Keys are built from the canonical spelling: the authored 1.0 and -1.50 below must come out as
  // 1 and -1.5, both in the ids and in the detail.
  const std::string two = exact_variant_key("2");
  const std::string one = exact_variant_key("1");
  const std::string half = exact_variant_key("-1.5");
  // The exact list follows authored order, hence "2,1,-1.5" and not sorted. Under $tone, [one] is
  // an ordinary string, and a default written first stays first. The nested select gets the same
  // four blanks as the outer one, so indentation does not grow with depth.
  const Case cases[] = {
      {"{ $tone ->\n    [formal] Sir\n   *[casual] Hey\n}", "{ $tone ->\n    [formal] Sir\n    *[casual] Hey\n }",
       std::nullopt, std::nullopt},
      {"{ $tone ->\n   *[one] x\n    [two] y\n}", "{ $tone ->\n    *[one] x\n    [two] y\n }", std::nullopt,
       std::nullopt},
      {"{ $count ->\n    [one] a\n   *[other] b\n}", "{ VELTO_PLURAL($count) ->\n    [one] a\n    *[other] b\n }",
       "plural-selector", std::nullopt},
      {"{ $amount ->\n    [2] a\n    [1.0] b\n    [-1.50] c\n   *[other] d\n}",
       "{ VELTO_PLURAL($amount, exact: \"2:" + two + ",1:" + one + ",-1.5:" + half + "\") ->\n    [" + two +
           "] a\n    [" + one + "] b\n    [" + half + "] c\n    *[other] d\n }",
       "plural-selector", "2,1,-1.5"},
      {"{ NUMBER($count, type: \"ordinal\") ->\n    [1] first\n    [two] second\n   *[other] nth\n}",
       "{ VELTO_PLURAL($count, exact: \"1:" + one + "\", mode: \"ordinal\") ->\n    [" + one +
           "] first\n    [two] second\n    *[other] nth\n }",
       "ordinal-selector", "1"},
      {"{ $count ->\n   *[other] { $tone ->\n       *[x] in { $any }\n    }\n}",
       "{ VELTO_PLURAL($count) ->\n    *[other] { $tone ->\n    *[x] in { VELTO_TEXT($any) }\n }\n }",
       "plural-selector", std::nullopt},
  };
  for (const Case& c : cases) {
    auto lowered = lower_message(c.pattern);
    ASSERT_TRUE(lowered.ok()) << c.pattern << ": " << lowered.error().message;
    EXPECT_EQ(lowered.value().text, c.text) << c.pattern;
    const auto& ops = lowered.value().operations;
    if (!c.kind) {
      // No exact count is asked for here, just that a string select does not start with a plural
      // selector.
      EXPECT_TRUE(ops.empty() || ops.front().kind != "plural-selector") << c.pattern;
      continue;
    }
    ASSERT_FALSE(ops.empty()) << c.pattern;
    // The outer selector is recorded before anything inside its variants, so it is at the front
    // even when a variant holds further operations.
    EXPECT_EQ(ops.front().kind, *c.kind) << c.pattern;
    EXPECT_EQ(ops.front().detail, c.detail) << c.pattern;
  }
}

TEST(SelectLowering, RefusalsInTheirOrder) {
  struct Case {
    std::string pattern;
    std::string code;
    std::string message;
    std::string range;
  };
  // The rows pin which check wins: repeated keys first, then the selector's form, its type,
  // numeric keys and category keys. [1] and [1.0] differ as text, so they pass the first check and
  // collide only as values, located at the second spelling. [01] is refused for its leading zero,
  // though 1.0 is accepted. A numeric key under a string selector is located at the selector,
  // other key errors at the key.
  const Case cases[] = {
      {"{ $count ->\n    [one] a\n    [one] b\n   *[other] c\n}", "I18N_SELECTOR_VARIANT_DUPLICATE",
       "selector variant \"one\" is declared more than once", "one"},
      // the duplicate is found before the selector's shape
      {"{ FOO() ->\n    [x] a\n   *[x] c\n}", "I18N_SELECTOR_VARIANT_DUPLICATE",
       "selector variant \"x\" is declared more than once", "x"},
      {"{ NUMBER($count) ->\n   *[other] c\n}", "I18N_SELECTOR_UNSUPPORTED",
       "NUMBER selector must use the literal option type: \"ordinal\"", "NUMBER($count)"},
      {"{ NUMBER($count, type: \"cardinal\") ->\n   *[other] c\n}", "I18N_SELECTOR_UNSUPPORTED",
       "NUMBER selector must use the literal option type: \"ordinal\"", "NUMBER($count, type: \"cardinal\")"},
      {"{ NUMBER(5, type: \"ordinal\") ->\n   *[other] c\n}", "I18N_ORDINAL_SELECTOR",
       "ordinal selector requires exactly one variable", "NUMBER(5, type: \"ordinal\")"},
      {"{ NUMBER($count, $amount, type: \"ordinal\") ->\n   *[other] c\n}", "I18N_ORDINAL_SELECTOR",
       "ordinal selector requires exactly one variable", "NUMBER($count, $amount, type: \"ordinal\")"},
      {"{ \"lit\" ->\n   *[other] c\n}", "I18N_SELECTOR_UNSUPPORTED",
       "selector must be a numeric variable or NUMBER($value, type: \"ordinal\")", "\"lit\""},
      {"{ $any ->\n   *[other] c\n}", "I18N_SELECTOR_TYPE", "selector $any must have type int or Decimal", "$any"},
      {"{ $link ->\n   *[other] c\n}", "I18N_SELECTOR_TYPE", "selector $link must have type int or Decimal", "$link"},
      {"{ $when ->\n   *[other] c\n}", "I18N_SELECTOR_TYPE", "selector $when must have type int or Decimal", "$when"},
      {"{ $nobody ->\n   *[other] c\n}", "I18N_SELECTOR_TYPE", "selector $nobody must have type int or Decimal",
       "$nobody"},
      {"{ NUMBER($tone, type: \"ordinal\") ->\n   *[other] c\n}", "I18N_SELECTOR_TYPE",
       "selector $tone must have type int or Decimal", "NUMBER($tone, type: \"ordinal\")"},
      {"{ $tone ->\n    [1] a\n   *[other] c\n}", "I18N_STRING_SELECTOR_NUMBER_VARIANT",
       "string selector $tone cannot use numeric variants", "$tone"},
      {"{ $count ->\n    [01] a\n   *[other] c\n}", "I18N_EXACT_SELECTOR_VALUE",
       "exact selector value \"01\" is not canonical numeric input", "01"},
      {"{ $count ->\n    [1] a\n    [1.0] b\n   *[other] c\n}", "I18N_EXACT_SELECTOR_DUPLICATE",
       "exact selector value \"1\" is declared more than once", "1.0"},
      // numeric keys are checked before category keys, whatever their order
      {"{ $count ->\n    [One] a\n    [01] b\n   *[other] c\n}", "I18N_EXACT_SELECTOR_VALUE",
       "exact selector value \"01\" is not canonical numeric input", "01"},
      {"{ $count ->\n    [One] a\n    [one] b\n   *[other] c\n}", "I18N_SELECTOR_VARIANT",
       "unsupported plural category \"One\"", "One"},
      {"{ $count ->\n    [one] { $count }\n   *[other] c\n}", "I18N_FORMAT_REQUIRED",
       "$count has type int and must use NUMBER or DATETIME", "$count"},
  };
  for (const Case& c : cases) {
    std::string source;
    auto lowered = lower_message(c.pattern, &source);
    ASSERT_FALSE(lowered.ok()) << c.pattern;
    const I18nError& e = lowered.error();
    EXPECT_EQ(e.code, c.code) << c.pattern;
    EXPECT_EQ(e.message, c.message) << c.pattern;
    // Fatal because the next line dereferences it; unlike some pattern refusals, every refusal in
    // this table has a location.
    ASSERT_TRUE(e.start.has_value()) << c.pattern;
    // Compares the covered text only, which cannot tell the first "one" from the second; the
    // many-variants test checks the position.
    EXPECT_EQ(source.substr(*e.start, *e.end - *e.start), c.range) << c.pattern;
    EXPECT_EQ(e.message_id, "msg");
  }
}

// Selects with thousands of variants: every key is still compared with all
// the keys before it, so a repeat far from its first use is found at the
// repeat.
TEST(SelectLowering, ManyVariants) {
  constexpr int kKeys = 3000;
  // Writes kKeys numbered variants and then a default whose key is given. With an empty prefix the
  // keys are the numbers 0 to 2999; with "k" they are names.
  const auto select_of = [](const std::string& selector, const std::string& key_prefix, const std::string& last) {
    std::string pattern = "{ " + selector + " ->\n";
    for (int i = 0; i < kKeys; ++i) pattern += "    [" + key_prefix + std::to_string(i) + "] v\n";
    return pattern + "   *[" + last + "] c\n}";
  };
  struct Case {
    std::string pattern;
    std::string code;      // empty: lowers
    std::string repeated;  // lowered: the last numbered key as written out
  };
  const std::string last = std::to_string(kKeys - 1);
  // The first two rows have no repeats and must lower. In the others the default repeats the very
  // first key: "k0" as the same text, "0.0" only as the same value as 0, so each duplicate check
  // has to reach back across all 3000 keys.
  const Case cases[] = {
      {select_of("$tone", "k", "other"), "", "[k" + last + "] v"},
      {select_of("$count", "", "other"), "", "[" + exact_variant_key(last) + "] v"},
      {select_of("$tone", "k", "k0"), "I18N_SELECTOR_VARIANT_DUPLICATE", "k0"},
      {select_of("$count", "", "0.0"), "I18N_EXACT_SELECTOR_DUPLICATE", "0.0"},
  };
  for (const Case& c : cases) {
    std::string source;
    auto lowered = lower_message(c.pattern, &source);
    if (c.code.empty()) {
      ASSERT_TRUE(lowered.ok()) << lowered.error().message;
      // Finding the last numbered variant in the output shows that the list was lowered to its
      // end.
      EXPECT_NE(lowered.value().text.find(c.repeated), std::string::npos);
      continue;
    }
    ASSERT_FALSE(lowered.ok());
    EXPECT_EQ(lowered.error().code, c.code);
    // The range is the last key, not the first one it repeats.
    EXPECT_EQ(*lowered.error().start, source.rfind("[" + c.repeated + "]") + 1);
    // With the start just after the bracket, this length makes the range cover the key without its
    // brackets, 2 bytes for "k0" and 3 for "0.0".
    EXPECT_EQ(*lowered.error().end - *lowered.error().start, c.repeated.size());
  }
}

}  // namespace
}  // namespace velto::i18n
