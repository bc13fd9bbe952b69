// Pattern lowering: the written text, the operations with both ranges, and
// the refusals with their locations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/compiler/internal_ids.h"
#include "lowering_fixture.h"

namespace velto::i18n {
namespace {

using testing::LoweringGraph;

// Each entry leads the lowering down a different path: the bare int $count is refused, the Slot
// becomes SLOT, str and scalar become VELTO_TEXT, and int and datetime can be formatted. Names
// left out of it, such as $nope and $missing, serve the refusal cases below, so adding them here
// would break those.
ParameterContract sample_contract() {
  return {{"count", "int"}, {"link", "Slot"}, {"user", "str"}, {"when", "datetime"}, {"any", "scalar"}};
}

// One expected operation. The generated side is given as offsets and the authored side as the text
// it covers, so the authored range is checked without counting bytes in the source.
struct Op {
  std::string kind;
  std::optional<std::string> detail;
  // Byte offsets into the lowered text, with the end exclusive. In "Hello, { VELTO_TEXT($user) }!"
  // the call starts after the 9 bytes of "Hello, { " and is 17 long, giving 9 and 26. The "é" case
  // starts at 4, not 3, because that letter takes two bytes in UTF-8.
  std::uint64_t generated_start, generated_end;
  std::string authored;  // the authored text the range covers
};

// Covers spacing as well as wording: blanks inside a placeable or a call are normalised in the
// output, while the authored range keeps them as written. String and number literals pass through
// with their escapes untouched and record no operation.
TEST(PatternLowering, RewritesEachExpressionKind) {
  struct Case {
    std::string pattern;
    std::string text;
    std::vector<Op> ops;
  };
  const std::string other = "velto-" + std::string(20, '?');
  const Case cases[] = {
      {"Hello, { $user }!", "Hello, { VELTO_TEXT($user) }!", {{"scalar", "user", 9, 26, "$user"}}},
      {"Open { $link } now", "Open { SLOT($link) } now", {{"slot", "link", 7, 18, "$link"}}},
      {"{ NUMBER($count, profile:\"compact\") } items",
       "{ NUMBER($count, profile: \"compact\") } items",
       {{"number", "compact", 2, 36, "NUMBER($count, profile:\"compact\")"}}},
      {"{ NUMBER( $count , profile:\"compact\" ) }",
       "{ NUMBER($count, profile: \"compact\") }",
       {{"number", "compact", 2, 36, "NUMBER( $count , profile:\"compact\" )"}}},
      {"{ DATETIME($when, profile: \"short\") }",
       "{ DATETIME($when, profile: \"short\") }",
       {{"datetime", "short", 2, 35, "DATETIME($when, profile: \"short\")"}}},
      {"{ { $user } }", "{ { VELTO_TEXT($user) } }", {{"scalar", "user", 4, 21, "$user"}}},
      {"{$any} {   $user   }",
       "{ VELTO_TEXT($any) } { VELTO_TEXT($user) }",
       {{"scalar", "any", 2, 18, "$any"}, {"scalar", "user", 23, 40, "$user"}}},
      {"{ \"literal\" } and { 42 }", "{ \"literal\" } and { 42 }", {}},
      {"{ \"a\\\"b\\u0041\" }", "{ \"a\\\"b\\u0041\" }", {}},
      {"plain text only", "plain text only", {}},
      {"é{ $user }", "é{ VELTO_TEXT($user) }", {{"scalar", "user", 4, 21, "$user"}}},
  };
  for (const Case& c : cases) {
    // A new graph for each case keeps the previous case's "msg" out of the lookup.
    LoweringGraph g;
    g.contract = sample_contract();
    // Authored offsets count from the start of the file, so this prefix moves them by 6: in the
    // first case $user sits at 9 in the pattern but at 15 to 20 in the source.
    const std::string source = "msg = " + c.pattern + "\n";
    g.add("app/en.ftl", source);
    auto lowered = g.lower("msg");
    ASSERT_TRUE(lowered.ok()) << c.pattern << ": " << lowered.error().message;
    EXPECT_EQ(lowered.value().text, c.text) << c.pattern;
    const auto& ops = lowered.value().operations;
    // Fatal on a mismatch, because the loop below indexes the expected list by the actual count.
    ASSERT_EQ(ops.size(), c.ops.size()) << c.pattern;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      EXPECT_EQ(ops[i].kind, c.ops[i].kind) << c.pattern;
      EXPECT_EQ(ops[i].detail, c.ops[i].detail) << c.pattern;
      EXPECT_EQ(ops[i].generated_start, c.ops[i].generated_start) << c.pattern;
      EXPECT_EQ(ops[i].generated_end, c.ops[i].generated_end) << c.pattern;
      // Cuts the recorded authored range out of the whole source rather than out of the pattern,
      // since that is what the offsets refer to.
      EXPECT_EQ(source.substr(ops[i].authored_start, ops[i].authored_end - ops[i].authored_start), c.ops[i].authored)
          << c.pattern;
    }
  }
}

TEST(PatternLowering, ReferencesAreNamedByInternalId) {
  LoweringGraph g("de");
  g.add("de/app.ftl", "msg = See { other.title } by { -brand }\nother = x\n    .title = T\n-brand = B\n");
  const std::size_t elsewhere = g.add("de/more.ftl", "other = y\n    .title = U\n", "app", "site");
  // Selects the second catalog for other.title although the first defines it too, which separates
  // the selected definition from the one next to the message. It has to happen before the message
  // is lowered.
  g.selection.definitions.emplace(OutputKey{"other", "title"}, elsewhere);
  auto lowered = g.lower("msg");
  ASSERT_TRUE(lowered.ok()) << lowered.error().message;
  // The public id is expected from the selected catalog, while the term id below is expected from
  // catalog 0, the one holding the message that uses the term.
  const std::string reference = output_internal_id("de", OutputKey{"other", "title"}, g.graph.catalogs[elsewhere]);
  const std::string term = private_term_id("de", "brand", g.graph.catalogs[0]);
  EXPECT_EQ(lowered.value().text, "See { " + reference + " } by { " + term + " }");
  const auto& ops = lowered.value().operations;
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, "public-reference");
  EXPECT_EQ(ops[0].detail, "other.title");
  EXPECT_EQ(ops[0].generated_start, 6u);
  // "See { " takes 6 bytes, so an end of 32 also fixes the length of the public id at 26.
  EXPECT_EQ(ops[0].generated_end, 32u);
  EXPECT_EQ(ops[1].kind, "private-term");
  EXPECT_EQ(ops[1].detail, "-brand");
  // Only the width is checked here. The exact text above already places the term: 32 plus the 8
  // bytes of " } by { " makes 40, and 40 plus 31 makes 71.
  EXPECT_EQ(ops[1].generated_end - ops[1].generated_start, 31u);
}

// Line feeds and opening blanks become string placeables, so the entry is
// one artifact line that reads back as the authored text.
TEST(PatternLowering, MultiLineTextStaysInsideTheEntry) {
  struct Case {
    std::string source;
    std::string text;
  };
  // The indent shared by the continuation lines is dropped and only the excess survives. With
  // indents of 6 and 4, the first line keeps two blanks, quoted because they open the pattern; in
  // the last case the extra blank before "c" follows a placeable and stays plain. The blank line
  // there gives two line feeds. In the first case a raw line feed would let "other = injected"
  // read back as a message of its own.
  const Case cases[] = {
      {"msg =\n    Hello\n    other = injected\n", "Hello{ \"\\u000A\" }other = injected"},
      {"msg =\n      indented\n    less\n", "{ \"  \" }indented{ \"\\u000A\" }less"},
      {"msg = a\n\n    b { $user }\n     c\n",
       "a{ \"\\u000A\" }{ \"\\u000A\" }b { VELTO_TEXT($user) }{ \"\\u000A\" } c"},
  };
  for (const Case& c : cases) {
    LoweringGraph g;
    g.contract = sample_contract();
    g.add("app/en.ftl", c.source);
    auto lowered = g.lower("msg");
    ASSERT_TRUE(lowered.ok()) << lowered.error().message;
    EXPECT_EQ(lowered.value().text, c.text) << c.source;
    EXPECT_EQ(lowered.value().text.find('\n'), std::string::npos);
  }
}

TEST(PatternLowering, RefusalsCarryCodeMessageAndRange) {
  struct Case {
    std::string pattern;
    std::string code;
    std::string message;
    std::string range;  // the authored text of the located range; "" for none
  };
  const Case cases[] = {
      {"{ FOO($user) }", "I18N_FUNCTION_UNSUPPORTED", "authored function FOO is not supported", "FOO($user)"},
      {"{ NUMBER(5, profile: \"p\") }", "I18N_FORMAT_OPERAND", "NUMBER requires exactly one variable operand",
       "NUMBER(5, profile: \"p\")"},
      {"{ NUMBER($user, profile: \"p\") }", "I18N_FORMAT_TYPE", "NUMBER cannot format $user with type Some(\"str\")",
       "NUMBER($user, profile: \"p\")"},
      {"{ DATETIME($nope, profile: \"p\") }", "I18N_FORMAT_TYPE", "DATETIME cannot format $nope with type None",
       "DATETIME($nope, profile: \"p\")"},
      {"{ NUMBER($count, profile: \"p\", style: \"x\") }", "I18N_FORMAT_PROFILE",
       "NUMBER requires one literal profile and no other options", "NUMBER($count, profile: \"p\", style: \"x\")"},
      {"{ NUMBER($count, type: \"ordinal\") }", "I18N_FORMAT_PROFILE", "NUMBER requires a literal profile",
       "NUMBER($count, type: \"ordinal\")"},
      {"{ NUMBER($count, profile: 3) }", "I18N_FORMAT_PROFILE", "NUMBER profile must be a string literal",
       "NUMBER($count, profile: 3)"},
      {"{ NUMBER($count, profile: \"my profile\") }", "I18N_FORMAT_PROFILE", "invalid formatter profile \"my profile\"",
       "NUMBER($count, profile: \"my profile\")"},
      {"{ NUMBER($count, profile: \"\\u0041\") }", "I18N_FORMAT_PROFILE", "invalid formatter profile \"\\\\u0041\"",
       "NUMBER($count, profile: \"\\u0041\")"},
      {"{ $count }", "I18N_FORMAT_REQUIRED", "$count has type int and must use NUMBER or DATETIME", "$count"},
      {"{ $missing }", "I18N_INTERNAL_CONTRACT", "no source type for $missing", ""},
      {"{ -brand(case: \"x\") }", "I18N_PHASE0_SUBSET_EXPRESSION",
       "term attributes and term arguments are outside this compiler slice", "-brand(case: \"x\")"},
      {"{ absent }", "I18N_INTERNAL_GRAPH", "linked graph omitted public reference \"absent\"", ""},
      {"{ \"\\u202E\" }", "I18N_BIDI_CONTROL_CATALOG",
       "decoded Fluent string contains a prohibited bidi-control character", "\"\\u202E\""},
      {"a\u2067b", "I18N_BIDI_CONTROL_CATALOG", "decoded catalog text contains a prohibited bidi-control character",
       "a\u2067b"},
  };
  for (const Case& c : cases) {
    LoweringGraph g;
    g.contract = sample_contract();
    const std::string source = "msg = " + c.pattern + "\n";
    g.add("app/en.ftl", source);
    auto lowered = g.lower("msg");
    ASSERT_FALSE(lowered.ok()) << c.pattern;
    const I18nError& e = lowered.error();
    EXPECT_EQ(e.code, c.code) << c.pattern;
    EXPECT_EQ(e.message, c.message) << c.pattern;
    // The two internal errors, for $missing and for the absent reference, carry neither a path nor
    // a message id; the other rows must be fully located.
    if (c.range.empty()) {
      EXPECT_FALSE(e.path.has_value()) << c.pattern;
      EXPECT_FALSE(e.message_id.has_value()) << c.pattern;
    } else {
      ASSERT_TRUE(e.start.has_value()) << c.pattern;
      EXPECT_EQ(source.substr(*e.start, *e.end - *e.start), c.range) << c.pattern;
      EXPECT_EQ(e.path, "app/en.ftl");
      EXPECT_EQ(e.message_id, "msg");
      EXPECT_EQ(e.line, 1u);
    }
  }
}

// A private term is lowered in its own catalog: a bidi control in its text
// is located there, not in the catalog of the output that reached it.
TEST(PatternLowering, PrivateTermErrorsAreLocatedInTheTermsCatalog) {
  LoweringGraph g;
  g.add("app/en.ftl", "msg = { -brand }\n");
  const std::size_t terms = g.add("app/terms.ftl", "# pad\n-brand = Sh\u202Eop\n");
  const OutputKey key{"msg", std::nullopt};
  // The selection says catalog 0 for this key while the context passes the index of the terms
  // catalog. The expected path shows that errors follow the context's index.
  g.selection.definitions.emplace(key, 0);
  // The term's text uses no variables, so nothing has to be declared.
  const ParameterContract empty;
  auto lowered = lower_pattern(g.graph.catalogs[terms].parsed->terms.at("brand").value,
                               LoweringContext{key, terms, g.selection, g.graph, empty});
  ASSERT_FALSE(lowered.ok());
  EXPECT_EQ(lowered.error().path, "app/terms.ftl");
  EXPECT_EQ(lowered.error().line, 2u);
  // "# pad" with its line feed is 6 bytes and "-brand = " is 9, which makes 15: the start of the
  // text, two bytes before the control itself.
  EXPECT_EQ(lowered.error().start, 15u);
}

TEST(PatternLowering, EmptyContractRefusesVariablesAndFormatting) {
  LoweringGraph g;
  g.add("app/en.ftl", "a = { $x }\nb = { NUMBER($x, profile: \"p\") }\n");
  auto a = g.lower("a");
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().code, "I18N_INTERNAL_CONTRACT");
  auto b = g.lower("b");
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().message, "NUMBER cannot format $x with type None");
}

// Checks the rule that keeps ranges right when one lowered piece is put inside another: generated
// offsets move, authored offsets do not.
TEST(PatternLowering, AppendLoweredShiftsNestedOperations) {
  LoweredPattern outer;
  outer.text = "ab";
  LoweredPattern nested;
  // Pushed onto an empty pattern, "XY" gets the generated range 0 to 2.
  push_operation(nested, "XY", "scalar", "v", ExpressionSpan{3, 5});
  // The outer text is already 2 bytes long, so the nested range 0 to 2 becomes 2 to 4.
  append_lowered(outer, nested);
  EXPECT_EQ(outer.text, "abXY");
  ASSERT_EQ(outer.operations.size(), 1u);
  EXPECT_EQ(outer.operations[0].generated_start, 2u);
  EXPECT_EQ(outer.operations[0].generated_end, 4u);
  // Still 3, because authored offsets point into the source, which appending does not change.
  EXPECT_EQ(outer.operations[0].authored_start, 3u);
}

}  // namespace
}  // namespace velto::i18n
