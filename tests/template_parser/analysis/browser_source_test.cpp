/*
 * Runs short pieces of JavaScript through analyze_browser_source, as an expression or as a
 * statement, and checks whether each is accepted and which free identifiers come back. Tables pair
 * the inputs with their expected results, and the loops go through run, which first turns a mode's
 * name into the enum. Accepted text is compared by name and exact byte range, refused text has to
 * leave the list empty, and deeply nested or malformed input has to return normally.
 */
#include "template_parser/analysis/browser_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::template_parser {
namespace {

using Ranges = std::vector<IdentifierRange>;

// EXPECT_TRUE lets the function carry on after a failure, so value_or supplies Expression for an
// unknown mode instead of reading an empty optional.
BrowserAnalysis run(std::string_view input, std::string_view mode) {
  auto m = browser_analysis_mode(mode);
  EXPECT_TRUE(m.has_value()) << mode;
  return analyze_browser_source(input, m.value_or(BrowserAnalysisMode::Expression));
}

struct Case {
  const char* input;
  const char* mode;
  bool ok;
  Ranges identifiers;
};

// Ranges are half-open byte offsets into the input itself, one entry per use in source order. In
// "\xC3\xA9 + x" the first name takes two bytes, 0 to 2, which puts x at 5 and not at 4. Repeated
// names stay: "open = !open" lists both uses.
TEST(BrowserSource, FreeIdentifiersWithByteRanges) {
  const Case cases[] = {
      {"a + b", "expression", true, {{"a", 0, 1}, {"b", 4, 5}}},
      {"$refs.input.focus()", "expression", true, {{"$refs", 0, 5}}},
      {"$refs.input.focus()", "statement", true, {{"$refs", 0, 5}}},
      {"open = !open", "statement", true, {{"open", 0, 4}, {"open", 8, 12}}},
      {"let x = 1; x + y", "statement", true, {{"y", 15, 16}}},
      {"if (a) b()", "statement", true, {{"a", 4, 5}, {"b", 7, 8}}},
      {"await fetch(url)", "expression", true, {{"fetch", 6, 11}, {"url", 12, 15}}},
      {"await fetch(url)", "statement", true, {{"fetch", 6, 11}, {"url", 12, 15}}},
      {"return item", "statement", true, {{"item", 7, 11}}},
      {"a // note", "expression", true, {{"a", 0, 1}}},
      {"\xC3\xA9 + x", "expression", true, {{"\xC3\xA9", 0, 2}, {"x", 5, 6}}},
      {"__velto_browser_expression__()", "statement", true, {}},
      {"f(x), x.y, x", "expression", true, {{"f", 0, 1}, {"x", 2, 3}, {"x", 6, 7}, {"x", 11, 12}}},
      // Shorthand properties read; keys, labels and declared names do not.
      {"({ a, b: c, [d]: 1 })", "expression", true, {{"a", 3, 4}, {"c", 9, 10}, {"d", 13, 14}}},
      {"l: for (const k of ks) { if (k) break l; }", "statement", true, {{"ks", 19, 21}}},
      {"items.map(i => i.id + offset)", "expression", true, {{"items", 0, 5}, {"offset", 22, 28}}},
      // An escaped name is reported decoded, with the range of its spelling.
      {"\\u0061b + 1", "expression", true, {{"ab", 0, 7}}},
      {"arguments.length", "statement", true, {}},
      {"", "statement", true, {}},
  };
  for (const Case& c : cases) {
    BrowserAnalysis r = run(c.input, c.mode);
    EXPECT_EQ(r.ok, c.ok) << c.input << " / " << c.mode;
    EXPECT_EQ(r.identifiers, c.identifiers) << c.input << " / " << c.mode;
  }
}

// Several rows are refused only for their mode: "return item" and "if (a) b()" pass as statements
// in the table above, and the empty string is a valid statement but no expression.
TEST(BrowserSource, RefusedTextGivesFalseAndNoIdentifiers) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "expression"},
      {"if (a) b()", "expression"},
      {"return item", "expression"},
      {"let a; let a;", "statement"},
      {"a +", "expression"},
      {"<div>{a}</div>", "expression"},
      {"let x: number = 1", "statement"},
      {"with (a) b", "statement"},
      {"break", "statement"},
      {"new.target", "expression"},  // allowed inside the wrapper function
      {"export const a = 1", "statement"},
      {"\"\\u{110000}\"", "expression"},
  };
  for (auto [input, mode] : cases) {
    BrowserAnalysis r = run(input, mode);
    // The string_view makes this compare characters; two const char pointers would compare
    // addresses. The row is the one accepted input in the table, so it skips the refusal checks
    // below.
    if (std::string_view(input) == "new.target") {
      EXPECT_TRUE(r.ok);
      continue;
    }
    EXPECT_FALSE(r.ok) << input << " / " << mode;
    EXPECT_TRUE(r.identifiers.empty()) << input;
  }
}

// Input that closes the wrapper and goes on at module level is refused,
// not analysed as if it were one expression.
TEST(BrowserSource, InputEscapingTheWrapperIsRefused) {
  // These inputs have brackets that balance only with text around them. Put between parentheses,
  // "a), (b" reads as "(a), (b)", which parses, so a successful parse of the wrapped text is not
  // enough to accept the input.
  const std::pair<const char*, const char*> cases[] = {
      {"a); } b(); async function g() { return (c", "expression"},
      {"a), (b", "expression"},
      {"a); }; (function() { return (b", "expression"},
      {"} b(); async function g() {", "statement"},
      {"}; function x() {", "statement"},
      {"} export function g() {", "statement"},
  };
  for (auto [input, mode] : cases) {
    BrowserAnalysis r = run(input, mode);
    EXPECT_FALSE(r.ok) << input;
    EXPECT_TRUE(r.identifiers.empty()) << input;
  }
  // Brackets that stay balanced inside the input are fine.
  BrowserAnalysis inner = run("(a), (b)", "expression");
  EXPECT_TRUE(inner.ok);
  // The offsets count the input's own parentheses: a follows the first one at 1, and b follows
  // "(a), (" at 6.
  EXPECT_EQ(inner.identifiers, (Ranges{{"a", 1, 2}, {"b", 6, 7}}));
}

// Names match exactly, case included. An unknown or empty name gives no mode, and the message
// repeats the name as it was passed in.
TEST(BrowserSource, ModeNames) {
  EXPECT_EQ(browser_analysis_mode("expression"), BrowserAnalysisMode::Expression);
  EXPECT_EQ(browser_analysis_mode("statement"), BrowserAnalysisMode::Statement);
  EXPECT_FALSE(browser_analysis_mode("Expression"));
  EXPECT_FALSE(browser_analysis_mode(""));
  EXPECT_EQ(unknown_browser_mode_message("Expression"), "unknown browser analysis mode: Expression");
}

TEST(BrowserSource, HostileInputNeverCrashes) {
  std::string deep(10000, '[');
  EXPECT_FALSE(run(deep, "expression").ok);
  std::string parens(10000, '(');
  // These parentheses balance and would be valid JavaScript, so the refusal comes from the depth
  // of nesting and not from the grammar. The 200 brackets at the end of the test must still be
  // accepted.
  EXPECT_FALSE(run(parens + "a" + std::string(10000, ')'), "expression").ok);
  std::string braces;
  for (int i = 0; i < 5000; ++i) braces += "{";
  EXPECT_FALSE(run(braces, "statement").ok);
  EXPECT_FALSE(run("\xED\xA0\x80", "expression").ok);  // a lone surrogate in UTF-8 form
  // The bytes FF and FE occur nowhere in valid UTF-8.
  EXPECT_FALSE(run("\xFF\xFE a", "expression").ok);
  std::string bytes;
  unsigned x = 12345;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps without undefined behaviour, and the fixed seed gives the same
    // bytes on every run, so a crash can be reproduced. The byte is taken from bit 16 up because
    // the low bits of such a generator repeat after short periods.
    x = x * 1103515245 + 12345;
    bytes += static_cast<char>((x >> 16) & 0xFF);
  }
  (void)run(bytes, "statement");
  // Moderate nesting is fine.
  EXPECT_TRUE(run(std::string(200, '[') + "a" + std::string(200, ']'), "expression").ok);
}

}  // namespace
}  // namespace velto::template_parser
