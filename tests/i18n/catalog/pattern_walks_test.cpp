/*
 * Tests the two walks over a parsed Fluent pattern, one gathering variables and the other
 * gathering references to messages and terms. Each case parses a one-message source, takes its
 * value with first_value and compares what the walk finds. The last test covers the ordering of
 * the symbols and their JSON form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fluent/parser.h"
#include "i18n/catalog/pattern_variables.h"
#include "i18n/catalog/source_symbols.h"

namespace velto::i18n {
namespace {

// The first entry must be a message with a value: std::get throws for another kind of entry, and
// the optional is dereferenced unchecked.
fluent::Pattern first_value(const fluent::ParseResult& result) {
  return *std::get<fluent::Message>(result.resource.body.at(0)).value;
}

TEST(PatternVariables, WalkOrderAndSortedSet) {
  struct Case {
    const char* text;
    std::vector<std::string> in_walk_order;
    std::vector<std::string> sorted;
  };
  // The walk keeps repeats, so {$b} {$a} {$b} gives b, a, b, while the sorted form gives a, b. A
  // selector comes before its variants, and nested calls and placeables are entered. Message and
  // term references add nothing.
  const Case cases[] = {
      {"k = {$b} {$a} {$b}", {"b", "a", "b"}, {"a", "b"}},
      {"k = { NUMBER($n, style: \"x\") }", {"n"}, {"n"}},
      {"k = { $sel ->\n [one] {$v1}\n *[other] { -t(x: 1) } {$v2}\n}", {"sel", "v1", "v2"}, {"sel", "v1", "v2"}},
      {"k = { F($p, G($q)) } {{$r}} {msg} {-term}", {"p", "q", "r"}, {"p", "q", "r"}},
      {"k = text only", {}, {}},
  };
  for (const Case& c : cases) {
    const auto result = fluent::parse_ftl_source(fluent::new_shared_source(c.text));
    ASSERT_TRUE(result.errors.empty()) << c.text;
    EXPECT_EQ(collect_pattern_variables(first_value(result)), c.in_walk_order) << c.text;
    EXPECT_EQ(pattern_variables(first_value(result)), c.sorted) << c.text;
  }
}

TEST(PatternReferences, TokensAndRanges) {
  struct Case {
    const char* text;
    std::vector<SourceSymbol> expected;
  };
  // A message reference with an attribute is one symbol, so hello.title spans bytes 5 to 16.
  // Function names, variant keys and variables are left out; in the last case only a and b remain.
  const Case cases[] = {
      {"k = {hello.title}", {{"message", "hello.title", 5, 16}}},
      {"k = {-brand.gender(case: other)}", {{"term", "-brand", 6, 11}, {"message", "other", 25, 30}}},
      {"k = { $n ->\n [one] {a}\n *[x] { F(b) }\n} {$var}", {{"message", "a", 20, 21}, {"message", "b", 33, 34}}},
  };
  // The term with an attribute is only valid as a selector; use one there.
  const char* selector_text = "k = { -brand.gender(case: other) ->\n *[x] y\n}";
  const auto selector_result = fluent::parse_ftl_source(fluent::new_shared_source(selector_text));
  ASSERT_TRUE(selector_result.errors.empty());
  std::vector<SourceSymbol> found;
  collect_pattern_references(first_value(selector_result), found);
  // The token keeps its dash but the range starts after it: the dash is at 6 and brand covers 7 to
  // 12. The attribute gender is not recorded, while the bare argument value other counts as a
  // message reference.
  EXPECT_EQ(found, (std::vector<SourceSymbol>{{"term", "-brand", 7, 12}, {"message", "other", 26, 31}}));

  for (const Case& c : cases) {
    const auto result = fluent::parse_ftl_source(fluent::new_shared_source(c.text));
    if (!result.errors.empty()) {
      // A term attribute alone in a placeable is refused by the parser.
      EXPECT_EQ(result.errors[0].kind, fluent::FtlErrorKind::term_attribute_as_placeable) << c.text;
      continue;
    }
    std::vector<SourceSymbol> symbols;
    collect_pattern_references(first_value(result), symbols);
    EXPECT_EQ(symbols, c.expected) << c.text;
  }
}

TEST(PatternReferences, SortAndWrite) {
  std::vector<SourceSymbol> symbols = {{"message", "b", 5, 6},
                                       {"term", "-a", 1, 2},
                                       {"message", "z", 1, 3},
                                       {"message", "y", 1, 3},
                                       {"attribute", "y", 1, 3}};
  // Start 1 sorts before start 5, and within the range 1 to 3 token y comes before z. The two y
  // symbols keep message ahead of attribute, as they went in, not the alphabetical order of their
  // kinds.
  sort_source_symbols(symbols);
  json::Writer writer;
  writer.begin_object();
  write_source_symbols(writer, "references", symbols);
  // An empty list still writes its key, with an empty array.
  write_source_symbols(writer, "empty", {});
  writer.end_object();
  EXPECT_EQ(
      writer.text(),
      R"({"references":[{"kind":"term","token":"-a","start":1,"end":2},)"
      R"({"kind":"message","token":"y","start":1,"end":3},{"kind":"attribute","token":"y","start":1,"end":3},)"
      R"({"kind":"message","token":"z","start":1,"end":3},{"kind":"message","token":"b","start":5,"end":6}],"empty":[]})");
}

}  // namespace
}  // namespace velto::i18n
