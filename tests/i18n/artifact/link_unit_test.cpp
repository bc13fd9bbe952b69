// Link units: the document and its revision, and the verification a later
// compile runs on every unit it links.
#include <gtest/gtest.h>

#include <string>

#include "../compiler/compile_fixture.h"
#include "../compiler/link_unit_fixture.h"
#include "../compiler/lowering_fixture.h"
#include "crypto/sha256.h"
#include "i18n/artifact/link_unit.h"
#include "i18n/artifact/link_unit_reader.h"
#include "i18n/catalog/expression_span.h"

namespace velto::i18n {
namespace {

using namespace testing;

// A unit that links gives a default error, so a case that expected a refusal fails on its code
// instead of reading an error that is not there.
I18nError link_error(std::string unit) {
  auto result = link(std::move(unit));
  return result.ok() ? I18nError{} : result.error();
}

// Replaces the first match, so the pattern must be long enough to hit the intended member.
// ASSERT_NE leaves this helper and not the calling test: a missing pattern is recorded as a
// failure, and the test goes on with the text unchanged.
void replace_once(std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Rewrites the unit's revision from its own records, as someone editing a
// unit by hand and hashing it again would.
std::string rehashed(const std::string& unit) {
  // The edit survives because the records are written again from what was read. The new revision
  // then matches them, which lets a unit get past the revision check and reach the checks behind
  // it.
  LinkUnit read;
  json::ReadError error;
  EXPECT_TRUE(read_link_unit(unit, read, error)) << error.text();
  I18nResult<LinkUnitRecords> records = write_link_unit_records(read.packages, read.catalogs);
  EXPECT_TRUE(records.ok());
  const std::string revision = crypto::sha256_hex(link_unit_revision_input(records.value()));
  return write_link_unit(records.value(), 1, "0.1.0", revision);
}

TEST(LinkUnit, EmptyUnitAndRevisionInput) {
  const LinkUnitRecords records = write_link_unit_records({}, {}).value();
  // The input is the compiler version followed by the packages and catalogs; the schema version is
  // not in it.
  EXPECT_EQ(link_unit_revision_input(records), R"(["0.1.0",[],[]])");
  const std::string unit = must_compile_unit(request({"en"}, {}, {}));
  EXPECT_EQ(unit, R"({"schema_version":1,"compiler_version":"0.1.0","revision":")" +
                      crypto::sha256_hex(R"(["0.1.0",[],[]])") + R"(","packages":[],"catalogs":[]})");
  EXPECT_TRUE(link(unit).ok());
}

TEST(LinkUnit, DiagnosticLayoutKeepsBytesLinesAndCharacters) {
  const std::string source = "\u00e9\r\n\tx\u20ac\U0001F600";
  const std::string layout = build_diagnostic_layout(source);
  EXPECT_EQ(layout, "\u00e9\r\n  \u20ac\U00010000");
  EXPECT_EQ(layout.size(), 13u);
  EXPECT_EQ(layout[3], '\n');
  EXPECT_EQ(build_diagnostic_layout(""), "");
  EXPECT_TRUE(is_diagnostic_layout(layout));
  EXPECT_FALSE(is_diagnostic_layout("a"));
  EXPECT_FALSE(is_diagnostic_layout("\u00e8"));
}

TEST(LinkUnit, CatalogsSortByCacheKeyWithPrecedenceAsText) {
  std::vector<CatalogSpec> specs = {
      catalog("p9", "a", "en", "", "base", 9), catalog("p10", "a", "en", "", "base", 10),
      catalog("p0", "a", "en", "", "base", 0), catalog("pm1", "a", "en", "", "base", -1),
      catalog("b", "b", "de", "", "aaa", 0),   catalog("en", "a", "en", "", "zzz", 0),
      catalog("de", "a", "de", "", "zzz", 0),
  };
  sort_by_cache_key(specs);
  std::vector<std::string> paths;
  for (const CatalogSpec& s : specs) paths.push_back(s.path);
  // The package leads, so b comes last despite its layer aaa; then the layer puts base before zzz.
  // As text the precedences run -1, 0, 10, 9, because '-' sorts before the digits and '1' before
  // '9'.
  EXPECT_EQ(paths, (std::vector<std::string>{"pm1", "p0", "p10", "p9", "de", "en", "b"}));
}

TEST(LinkUnit, LinkedCatalogsLeadTheCompileUnderTheInputsLayer) {
  const std::string unit = must_compile_unit(lib_request("hello = Hi { $name }\n-brand = V\n"));
  CompileRequest r = request({"en"}, {package("app", "en")}, {catalog("app/en.ftl", "app", "en", "x = y\n")});
  // Layer and precedence are given by the request that links the unit, and the loaded catalog
  // below takes them over.
  r.link_units.push_back({unit, "vendor", -3});
  // Loading empties link_units and appends the unit's packages to the request, so it runs on a
  // copy and the full compile below still gets the original.
  CompileRequest copy = r;
  const std::vector<CheckedCatalog> linked = load_link_units(copy).value();
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].layer, "vendor");
  EXPECT_EQ(linked[0].precedence, -3);
  // The two lines are 20 and 10 bytes long, and the linked catalog carries blanks in place of
  // their text. The stored ranges still fit: hello keeps bytes 0 to 5.
  EXPECT_EQ(linked[0].source, std::string(20, ' ') + "\n" + std::string(10, ' ') + "\n");
  EXPECT_EQ(linked[0].message_id_span("hello"), (ByteRange{0, 5}));
  EXPECT_TRUE(copy.link_units.empty());
  ASSERT_EQ(copy.packages.size(), 2u);
  EXPECT_EQ(copy.packages[1].name, "lib");
  CompilerCache cache;
  I18nResult<CompileResult> compiled = compile_catalog_graph(cache, std::move(r));
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  // Linked catalogs never touch the cache.
  EXPECT_EQ(compiled.value().stats.parsed_catalogs, 1u);
  EXPECT_EQ(cache.size(), 1u);
}

TEST(LinkUnit, ReSerializedUnitsStillVerify) {
  const std::string unit = must_compile_unit(lib_request("hello = Hi\n"));
  std::string spaced = unit;
  // Extra whitespace changes the bytes of the unit but not the records read from it, and the
  // revision is checked against those.
  replace_once(spaced, R"("schema_version":1,)", "  \"schema_version\" : 1 ,\n");
  EXPECT_TRUE(link(spaced).ok());
  // The five members as an array, and members in another order.
  LinkUnit read;
  json::ReadError error;
  ASSERT_TRUE(read_link_unit(unit, read, error));
  const LinkUnitRecords records = write_link_unit_records(read.packages, read.catalogs).value();
  // The array form is positional: schema, compiler version, revision, packages, catalogs.
  EXPECT_TRUE(link(R"([1,"0.1.0",")" + read.revision + "\"," + records.packages + "," + records.catalogs + "]").ok());
  EXPECT_TRUE(link(R"({"catalogs":)" + records.catalogs + R"(,"packages":)" + records.packages + R"(,"revision":")" +
                   read.revision + R"(","compiler_version":"0.1.0","schema_version":1})")
                  .ok());
}

TEST(LinkUnit, LoadingRefusesInStepOrder) {
  const std::string unit = must_compile_unit(lib_request("hello = Hi\n    .title = Top\n-brand = Ab\n"));
  struct Case {
    const char* what;
    std::string text;
    const char* code;
    std::string message;  // a prefix
  };
  std::string compiler = unit;
  // The first match is the version member near the start of the unit.
  replace_once(compiler, R"("0.1.0")", R"("0.2.0")");
  std::string schema_two = unit;
  replace_once(schema_two, R"("schema_version":1)", R"("schema_version":2)");
  std::string schema_float = unit;
  replace_once(schema_float, R"("schema_version":1)", R"("schema_version":1.0)");
  // Two faults at once: the wrong schema and broken JSON further on. The JSON error wins, since
  // the unit is read in full before its schema number is judged.
  std::string schema_two_broken = schema_two;
  replace_once(schema_two_broken, R"("parsed":{)", R"("parsed":{{)");
  std::string edited = unit;
  // Tip is as long as Top, so the source ranges still fit and the revision alone gives the edit
  // away.
  replace_once(edited, R"(["Top",)", R"(["Tip",)");
  std::string upper = unit;
  // The 12 skips the name, the colon and the opening quote; the 64 characters after it are the
  // SHA-256 digest in hex. The same digest in capitals is refused, so the comparison is by exact
  // text.
  const std::size_t at = upper.find("\"revision\":\"") + 12;
  for (std::size_t i = at; i < at + 64; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  std::string digest = unit;
  char& first_digit = digest[digest.find(R"("source_digest":")") + 17];
  // Picks a digit that differs from the old one whatever it was, so the digest is sure to change
  // and stays valid hex.
  first_digit = first_digit == '0' ? '1' : '0';
  std::string message_key = unit;
  // Renames the key but not the rest of the record, so the two disagree. The term below is edited
  // in the same way; its key has no leading hyphen.
  replace_once(message_key, R"("hello":{)", R"("hellp":{)");
  std::string term_key = unit;
  replace_once(term_key, R"("brand":{)", R"("brane":{)");
  std::string extra = unit;
  replace_once(extra, R"("schema_version":1,)", R"("schema_version":1,"extra":0,)");
  std::string outside = unit;
  // Drops the ten blanks of the first line, "hello = Hi". The layout shrinks from 40 to 30 bytes,
  // while the term's text Ab still claims bytes 37 to 39.
  replace_once(outside, R"("diagnostic_layout":"          )", R"("diagnostic_layout":")");
  std::string letters = unit;
  // The length stays the same, so the ranges fit and the letter itself is what gets refused.
  replace_once(letters, R"("diagnostic_layout":" )", R"("diagnostic_layout":"x)");

  // Cases that test a check behind the revision go through rehashed(); without it they would stop
  // at the revision error. The others are refused earlier or at the revision itself and are passed
  // as edited.
  const Case cases[] = {
      {"empty text", "", "I18N_LINK_UNIT_JSON", "invalid compiled link unit: "},
      {"other compiler", compiler, "I18N_LINK_UNIT_COMPILER", R"(link unit uses compiler "0.2.0", expected "0.1.0")"},
      {"schema 2", schema_two, "I18N_LINK_UNIT_SCHEMA", "expected link-unit schema 1, got 2"},
      {"schema 1.0", schema_float, "I18N_LINK_UNIT_JSON", "invalid compiled link unit: invalid type: floating point"},
      {"reading before the schema", schema_two_broken, "I18N_LINK_UNIT_JSON", "invalid compiled link unit: "},
      {"same-length edit", edited, "I18N_LINK_UNIT_REVISION",
       "link-unit semantic revision does not match its contents"},
      {"upper-case revision", upper, "I18N_LINK_UNIT_REVISION", "link-unit semantic"},
      {"digest", rehashed(digest), "I18N_LINK_UNIT_SOURCE_DIGEST",
       R"(link catalog "lib/en.ftl" has inconsistent source digests)"},
      {"message key", rehashed(message_key), "I18N_LINK_UNIT_MESSAGE_ID",
       R"(link catalog "lib/en.ftl" has inconsistent message metadata)"},
      {"term key", rehashed(term_key), "I18N_LINK_UNIT_TERM_ID",
       R"(link catalog "lib/en.ftl" has inconsistent term metadata)"},
      {"extra member", extra, "I18N_LINK_UNIT_JSON", "invalid compiled link unit: unknown field `extra`"},
      {"leaf past the layout", outside, "I18N_LINK_UNIT_JSON",
       "invalid compiled link unit: compiled Fluent source range outside"},
      {"layout with letters", letters, "I18N_LINK_UNIT_JSON", "invalid compiled link unit: invalid diagnostic layout"},
  };
  for (const Case& c : cases) {
    const I18nError error = link_error(c.text);
    EXPECT_EQ(error.code, c.code) << c.what << ": " << error.message;
    EXPECT_EQ(error.message.substr(0, c.message.size()), c.message) << c.what;
    // Even where the message names a catalog, the error carries no path.
    EXPECT_FALSE(error.path.has_value()) << c.what;
  }
}

TEST(LinkUnit, BidiControlsAreLocatedOnTheLayout) {
  const std::string unit =
      must_compile_unit(lib_request("hello = Hi\n-brand = Ab\n    .short = { $n ->\n       *[x] Okay\n    }\n"));
  std::string text_control = unit;
  // U+2067 takes three bytes, so with the k the text is four bytes long like Okay, and its
  // recorded range still matches.
  replace_once(text_control, R"(["Okay",)", "[\"\u2067k\",");
  text_control = rehashed(text_control);
  I18nError error = link_error(text_control);
  EXPECT_EQ(error.code, "I18N_BIDI_CONTROL_CATALOG");
  EXPECT_EQ(error.message, "compiled Fluent text contains a prohibited bidi-control character");
  EXPECT_EQ(error.message_id, "-brand");
  EXPECT_EQ(error.path, "lib/en.ftl");
  EXPECT_EQ(error.line, 4u);
  EXPECT_EQ(error.column, 13u);
  EXPECT_EQ(error.end.value() - error.start.value(), 4u);

  std::string with_literal = must_compile_unit(lib_request("hello = { \"\\u0041\" }\n"));
  // The doubled backslash is the JSON form of one. The literal is plain ASCII as written and turns
  // into a bidi control when its escape is decoded, so the decoded value has to be checked too.
  replace_once(with_literal, R"(\\u0041)", R"(\\u202E)");
  error = link_error(rehashed(with_literal));
  EXPECT_EQ(error.code, "I18N_BIDI_CONTROL_CATALOG");
  EXPECT_EQ(error.message, "decoded Fluent string contains a prohibited bidi-control character");
  // "hello = { " is 10 bytes and the literal with both quotes is 8, which gives 10 to 18.
  EXPECT_EQ(error.start, 10u);
  EXPECT_EQ(error.end, 18u);
  EXPECT_EQ(error.message_id, "hello");
}

// Linked catalogs have no call syntax to scan: call ranges come from the
// tree and stay inside the layout.
TEST(LinkUnit, CallRangesOfLinkedCatalogsComeFromTheTree) {
  const std::string source = "a = { NUMBER($n, type: \"ordinal\") } { -t(x: 1) } { F() }\n";
  const ParsedCatalog parsed = check_catalog_source("a.ftl", source).value();
  const std::string layout = build_diagnostic_layout(source);
  const auto& elements = parsed.messages.at("a").value->elements;
  std::vector<ExpressionSpan> authored, linked;
  for (const auto& element : elements) {
    const auto* placeable = std::get_if<fluent::Placeable>(&element);
    // The spaces between the placeables are text elements and have no call to locate.
    if (!placeable) continue;
    const auto& expression = std::get<fluent::InlineExpression>(placeable->expression->value);
    // The same tree node is looked up against the source and then against the layout, where the
    // names and parentheses are blanked out. Equal ranges show that the search does not depend on
    // finding them in the text.
    authored.push_back(find_expression_span(expression, source).value());
    linked.push_back(find_expression_span(expression, layout).value());
  }
  EXPECT_EQ(authored, linked);
}

}  // namespace
}  // namespace velto::i18n

namespace velto::i18n {
namespace {

// A package linked from its unit compiles to what its authored catalogs
// compile to, calls, ordinal selectors and multi-line text included.
TEST(LinkUnit, LinkedPackageCompilesLikeItsAuthoredCatalogs) {
  // The calls differ in spacing, one pattern runs over two lines, and the title has characters of
  // two and four bytes before a term reference. Ranges that were off by a few bytes would show up
  // in the source maps compared below.
  const std::string lib_en =
      "# @param {int} $n - how many\n"
      "count = You have { NUMBER($n, profile: \"plain\") } items\n"
      "    on two lines.\n"
      "# @param {int} $n - place\n"
      "place = { NUMBER($n, type: \"ordinal\") ->\n"
      "    [one] {NUMBER($n,profile:\"plain\")}st\n"
      "    [two] { NUMBER( $n , profile: \"plain\") }nd\n"
      "   *[other] th\n"
      "}\n"
      "    .title = \u00c9t\u00e9 \U0001F600 { -brand }\n"
      "-brand = Velto\n";
  const std::string lib_de =
      "count = { NUMBER($n, profile: \"plain\") } St\u00fcck\nplace = Platz { NUMBER($n, profile: \"plain\") }\n    .title = Titel\n";
  // Builds new specs on each call, because the unit request and the direct compile each take their
  // own set.
  const auto lib_catalogs = [&] {
    return std::vector<CatalogSpec>{catalog("lib/en.ftl", "lib", "en", lib_en),
                                    catalog("lib/de.ftl", "lib", "de", lib_de)};
  };
  const PackageSpec lib = package("lib", "en", {"count", "place"});
  // The unit is compiled for en alone but carries the de catalog too; the later compile asks for
  // both locales and must find it.
  CompileRequest unit_request = request({"en"}, {lib}, lib_catalogs());
  unit_request.fallbacks = {{"de", {"en"}}};
  unit_request.formats.number["plain"] = NumberProfile{};
  const std::string unit = must_compile_unit(unit_request);

  CompileRequest direct =
      request({"de", "en"}, {package("app", "en"), lib}, {catalog("app/en.ftl", "app", "en", "hi = Hi { count }\n")});
  for (CatalogSpec& spec : lib_catalogs()) direct.catalogs.push_back(std::move(spec));
  direct.fallbacks = {{"de", {"en"}}};
  direct.formats.number["plain"] = NumberProfile{};
  CompileRequest linked =
      request({"de", "en"}, {package("app", "en")}, {catalog("app/en.ftl", "app", "en", "hi = Hi { count }\n")});
  linked.link_units.push_back({unit, "base", 0});
  linked.fallbacks = {{"de", {"en"}}};
  linked.formats.number["plain"] = NumberProfile{};

  // Separate caches, so neither compile can pick up results of the other.
  CompilerCache direct_cache, linked_cache;
  I18nResult<CompileResult> a = compile_catalog_graph(direct_cache, std::move(direct));
  I18nResult<CompileResult> b = compile_catalog_graph(linked_cache, std::move(linked));
  ASSERT_TRUE(a.ok()) << a.error().code << " " << a.error().message;
  ASSERT_TRUE(b.ok()) << b.error().code << " " << b.error().message;
  EXPECT_EQ(a.value().manifest.at("de").size(), 4u);  // count, hi, place, place.title
  // Makes sure the source map comparison below is not between two empty sets.
  EXPECT_FALSE(a.value().source_maps.empty());
  EXPECT_EQ(a.value().artifacts, b.value().artifacts);
  EXPECT_EQ(a.value().manifest, b.value().manifest);
  EXPECT_EQ(a.value().source_maps, b.value().source_maps);
  EXPECT_EQ(a.value().diagnostics, b.value().diagnostics);
  EXPECT_EQ(a.value().revision, b.value().revision);
  // The app's own file is parsed; the two catalogs of the unit are not.
  EXPECT_EQ(b.value().stats.parsed_catalogs, 1u);
}

}  // namespace
}  // namespace velto::i18n

namespace velto::i18n {
namespace {

// The lowering reads a linked catalog's layout where an authored one has its
// source: calls and ordinal selectors lower to the same text and operations.
TEST(LinkUnit, LinkedPatternsLowerLikeAuthoredOnes) {
  const std::string source =
      "# @param {int} $n\n# @param {str} $w\n"
      "count = You have { NUMBER($n, profile: \"plain\") } items\n"
      "    on { $w } lines.\n"
      "# @param {int} $n\n# @param {str} $w\n"
      "place = { NUMBER($n, type: \"ordinal\") ->\n"
      "    [one] {NUMBER($n,profile:\"plain\")}st\n"
      "   *[other] { $w }th\n"
      "}\n";
  CompileRequest unit_request = request({"en"}, {package("lib", "en")}, {catalog("lib/en.ftl", "lib", "en", source)});
  unit_request.formats.number["plain"] = NumberProfile{};
  const std::string unit = must_compile_unit(std::move(unit_request));
  // An otherwise empty request that just carries the unit into load_link_units.
  CompileRequest r = request({"en"}, {}, {});
  r.link_units.push_back({unit, "base", 0});
  std::vector<CheckedCatalog> linked = load_link_units(r).value();
  ASSERT_EQ(linked.size(), 1u);

  testing::LoweringGraph graph;
  graph.contract = {{"n", "int"}, {"w", "str"}};
  // The authored catalog goes in first and the linked one after it, so the indexes 0 and 1 passed
  // to lower() below choose between them. Both use the one contract set above.
  graph.add("lib/en.ftl", source, "lib");
  graph.graph.catalogs.push_back(std::move(linked[0]));
  for (const char* id : {"count", "place"}) {
    I18nResult<LoweredPattern> authored = graph.lower(id, 0);
    I18nResult<LoweredPattern> from_unit = graph.lower(id, 1);
    ASSERT_TRUE(authored.ok()) << authored.error().message;
    ASSERT_TRUE(from_unit.ok()) << from_unit.error().code << " " << from_unit.error().message;
    // Text and operations are compared apart, so a failure tells which of the two came out
    // differently from the layout.
    EXPECT_EQ(from_unit.value().text, authored.value().text) << id;
    EXPECT_EQ(from_unit.value().operations, authored.value().operations) << id;
  }
}

}  // namespace
}  // namespace velto::i18n
