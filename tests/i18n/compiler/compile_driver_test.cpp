// The driver's own refusals in their fixed order, the cache counters, and
// the document a compile gives.
#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"
#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/artifact_revision.h"
#include "i18n/catalog/locate_message.h"
#include "i18n/compiler/catalog_cache.h"
#include "i18n/compiler/missing_param_types.h"
#include "i18n/compiler/result_document.h"

namespace velto::i18n {
namespace {

using namespace testing;

// Each request breaks the rule its row names, and several break a later rule as well, so the code
// that comes back shows which check ran first. A new check in the driver needs a row here that
// pins its place in the order.
TEST(CompileDriver, RefusesTheRequestInStepOrder) {
  struct Case {
    const char* what;
    CompileRequest request;
    const char* code;
    std::string message;  // exact, or a prefix ending in "…"
  };
  // Builds a fresh request per call, so a case differs from the shared starting point only by the
  // fields it sets below.
  const auto base = [] { return request({"en"}, {package("app", "en")}, {catalog("app/en.ftl", "app", "en", "")}); };
  CompileRequest schema = base();
  schema.schema_version = 2;
  // The empty locale list is a second fault. Getting the schema error proves that the version is
  // checked before the list.
  schema.active_locales.clear();
  CompileRequest no_active = base();
  no_active.active_locales.clear();
  // The link unit's text is not JSON, so reading link units before testing active_locales would
  // give a different error.
  no_active.link_units.push_back({"not json", "base", 0});
  CompileRequest duplicate = base();
  // en-US stands between the two en entries: it is a locale of its own, and the repeat is found
  // although the equal entries are not neighbours.
  duplicate.active_locales = {"en", "en-US", "en"};
  CompileRequest underscore = base();
  // Here en is repeated too, yet the expected code is the one for the malformed en_US, so spelling
  // is judged before duplicates.
  underscore.active_locales = {"en_US", "en", "en"};
  CompileRequest repeated = base();
  // The fr catalog and the active locale de introduce both names used in the fallback, which
  // leaves the repeated fr as the fault to report.
  repeated.catalogs.push_back(catalog("app/fr.ftl", "app", "fr", ""));
  repeated.fallbacks = {{"de", {"fr", "fr"}}};
  repeated.active_locales = {"en", "de"};
  CompileRequest unknown_key = base();
  // The target list is empty, so the key alone must be enough to trigger the refusal.
  unknown_key.fallbacks = {{"fr", {}}};
  CompileRequest unknown_target = base();
  unknown_target.fallbacks = {{"en", {"de"}}};
  CompileRequest source_locale = request({"en"}, {package("lib", "EN")}, {});
  CompileRequest catalog_locale = base();
  catalog_locale.catalogs.push_back(catalog("app/x.ftl", "app", "de-de", ""));
  CompileRequest fallback_target = base();
  // en-us is neither active nor the locale of a catalog, but the answer is the non-canonical code.
  // The spelling of a target is therefore tested before whether it is declared.
  fallback_target.fallbacks = {{"en", {"en-us"}}};

  // The array is not const because the loop moves each request out of its row.
  Case cases[] = {
      {"schema first", std::move(schema), "I18N_SCHEMA_VERSION", "expected schema_version 1, got 2"},
      {"no active locale before link units", std::move(no_active), "I18N_NO_ACTIVE_LOCALES",
       "active_locales must not be empty"},
      {"duplicate active", std::move(duplicate), "I18N_ACTIVE_LOCALE_DUPLICATE",
       "active locale en is declared more than once"},
      {"non-canonical active", std::move(underscore), "I18N_LOCALE_INVALID", "active_locales contains invalid locale…"},
      {"repeated fallback", std::move(repeated), "I18N_FALLBACK_DUPLICATE", "fallback fr is repeated for de"},
      {"undeclared key", std::move(unknown_key), "I18N_FALLBACK_UNKNOWN_LOCALE",
       "fallback graph names undeclared locale fr"},
      {"undeclared target", std::move(unknown_target), "I18N_FALLBACK_UNKNOWN_LOCALE",
       "fallback graph names undeclared locale de"},
      {"package source locale", std::move(source_locale), "I18N_LOCALE_NONCANONICAL",
       "package lib source_locale must use canonical locale \"en\", got \"EN\""},
      {"catalog locale", std::move(catalog_locale), "I18N_LOCALE_NONCANONICAL",
       "catalog app/x.ftl locale must use canonical locale \"de-DE\", got \"de-de\""},
      {"fallback target", std::move(fallback_target), "I18N_LOCALE_NONCANONICAL",
       "fallbacks[en] must use canonical locale \"en-US\", got \"en-us\""},
  };
  for (Case& c : cases) {
    const I18nError error = compile_error(std::move(c.request));
    EXPECT_EQ(error.code, c.code) << c.what << ": " << error.message;
    if (c.message.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its length is measured from the literal.
      // Cutting a single byte would leave part of the character in the prefix and no message would
      // match.
      const std::string prefix = c.message.substr(0, c.message.size() - std::string("…").size());
      EXPECT_TRUE(error.message.starts_with(prefix)) << c.what << ": " << error.message;
    } else {
      EXPECT_EQ(error.message, c.message) << c.what;
    }
    // These errors concern the request as a whole and carry no location, even where the message
    // names a catalog, as in the app/x.ftl case.
    EXPECT_FALSE(error.path.has_value()) << c.what;
    EXPECT_FALSE(error.start.has_value()) << c.what;
    EXPECT_TRUE(error.related.empty()) << c.what;
  }
}

// Tests address these by position: 0 is en, 1 is de, 2 is the extra en catalog with layer app and
// precedence 1. hello exists in both languages and bye only in English, which makes two outputs
// for each of two locales. Reordering the list breaks the tests that edit by index.
CompileRequest three_catalogs() {
  return request(
      {"en", "de"}, {package("app", "en")},
      {catalog("app/en.ftl", "app", "en", "hello = Hello\n"), catalog("app/de.ftl", "app", "de", "hello = Hallo\n"),
       catalog("app/en-extra.ftl", "app", "en", "bye = Bye\n", "app", 1)});
}

// Takes the request by value, so callers can keep editing theirs for the next step. EXPECT is used
// because ASSERT cannot return from a function with a result; a failed compile gives all-zero
// stats instead.
CompileStats compile_stats(CompilerCache& cache, CompileRequest r) {
  auto result = compile_checked(cache, std::move(r));
  EXPECT_TRUE(result.ok()) << result.error().code << " " << result.error().message;
  return result.ok() ? result.value().stats : CompileStats{};
}

// The five numbers are parsed, reused, invalidated, evicted and linked outputs. One cache runs
// through all steps, so each expectation depends on the state the step before left behind.
TEST(CatalogCache, CountersFollowEachKindOfChange) {
  CompilerCache cache;
  // two active locales x two public outputs: linked_outputs 4
  EXPECT_EQ(compile_stats(cache, three_catalogs()), (CompileStats{3, 0, 0, 0, 4}));
  EXPECT_EQ(compile_stats(cache, three_catalogs()), (CompileStats{0, 3, 0, 0, 4}));
  CompileRequest edited = three_catalogs();
  // Only the source changes, so the key stays the same: the old entry counts as invalidated, one
  // catalog is parsed and two are reused.
  edited.catalogs[1].source = "hello = Guten Tag\n";
  EXPECT_EQ(compile_stats(cache, edited), (CompileStats{1, 2, 1, 0, 4}));
  CompileRequest moved = edited;
  // The source is unchanged but precedence is part of the key. The entry under the old key is
  // evicted and the catalog is parsed under the new one, hence 1 parsed, 2 reused, 0 invalidated,
  // 1 evicted, and still three entries.
  moved.catalogs[2].precedence = 2;
  EXPECT_EQ(compile_stats(cache, moved), (CompileStats{1, 2, 0, 1, 4}));
  EXPECT_EQ(cache.size(), 3u);
  cache.clear();
  // Entries removed by clear are counted neither as invalidated nor as evicted; the compile just
  // sees three unknown catalogs.
  EXPECT_EQ(compile_stats(cache, moved), (CompileStats{3, 0, 0, 0, 4}));
}

TEST(CatalogCache, EvictsBeforeCheckingAndKeepsTheOldEntryOfAFailedEdit) {
  CompilerCache cache;
  compile_stats(cache, three_catalogs());
  const std::string de_key = catalog_cache_key(three_catalogs().catalogs[1]);
  // Holding the old parse keeps its address taken, so the later comparison cannot succeed by a new
  // parse landing in the same place.
  const CachedCatalog old_de = cache.at(de_key);

  CompileRequest broken = three_catalogs();
  broken.catalogs.pop_back();               // dropped: evicted even though the compile fails
  broken.catalogs[1].source = "hello = {";  // a syntax error
  auto failed = compile_checked(cache, broken);
  ASSERT_FALSE(failed.ok());
  // What remains is en and the old de entry; the extra catalog is gone although the compile gave
  // no result.
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.at(de_key), old_de);

  CompileRequest back = three_catalogs();
  back.catalogs.pop_back();
  // The restored de source matches the kept entry, so nothing is parsed. Without the extra catalog
  // only hello is left, and two locales times one output gives 2.
  EXPECT_EQ(compile_stats(cache, back), (CompileStats{0, 2, 0, 0, 2}));

  // A failure before the cache step leaves it untouched.
  CompileRequest early = request({"en"}, {}, {});
  // This request has no catalogs, so reaching the cache step would evict both entries. The size
  // staying at 2 shows that the schema check stopped it first.
  early.schema_version = 3;
  ASSERT_FALSE(compile_checked(cache, early).ok());
  EXPECT_EQ(cache.size(), 2u);
}

// Catalogs that need a check are checked side by side; the outcome is
// still that of checking them one by one in cache order.
TEST(CatalogCache, TheFirstFailureInCacheOrderWinsAndLaterCatalogsStayOut) {
  // Cache order: app/de.ftl, app/en.ftl, app/fr.ftl, app/it.ftl (by locale).
  // The last one is large, so that it is still being checked when the
  // small broken one before it has failed.
  std::string large;
  for (int i = 0; i < 5000; ++i) large += "m" + std::to_string(i) + " = Text " + std::to_string(i) + "\n";
  // The catalogs are listed out of cache order on purpose of the lookup below: index 3 is de and
  // index 1 is en. A result that followed request order would report it before fr.
  const auto project = [&](std::string fr_source, std::string it_source) {
    return request({"en"}, {package("app", "en")},
                   {catalog("app/it.ftl", "app", "it", std::move(it_source)),
                    catalog("app/en.ftl", "app", "en", "hello = Hello\n"),
                    catalog("app/fr.ftl", "app", "fr", std::move(fr_source)),
                    catalog("app/de.ftl", "app", "de", "hello = Hallo\n")});
  };
  // Which check finishes first can vary from run to run, so the scenario is repeated with a new
  // cache; the outcome must not vary.
  for (int round = 0; round < 2; ++round) {
    CompilerCache cache;
    // Both fr and it end in a syntax error. Only fr may be reported, however the two checks
    // overlap.
    auto failed = compile_checked(cache, project("hello = {", large + "bad = {"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, "I18N_FTL_SYNTAX");
    EXPECT_EQ(failed.error().path, "app/fr.ftl");
    // de and en were checked before fr failed; it never enters the cache.
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.contains(catalog_cache_key(project("", "").catalogs[3])));
    EXPECT_TRUE(cache.contains(catalog_cache_key(project("", "").catalogs[1])));

    // Mended: the two already checked are reused, the other two checked.
    EXPECT_EQ(compile_stats(cache, project("hello = Bonjour\n", large)), (CompileStats{2, 2, 0, 0, 1}));
    // The first failure comes from the large catalog alone now.
    auto second = compile_checked(cache, project("hello = Salut\n", large + "bad = {"));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().path, "app/it.ftl");
    // All four entries from the mended compile are still there: the failed edit of it did not
    // remove its earlier entry.
    EXPECT_EQ(cache.size(), 4u);
  }
}

TEST(CatalogCache, CheckedCatalogsShareTheCachedParse) {
  CompilerCache cache;
  std::vector<CheckedCatalog> out;
  CompileStats stats;
  // The function returns an optional error, so false means success. It is called without the
  // driver, which gives access to the checked catalogs themselves.
  ASSERT_FALSE(check_catalogs_through_cache(cache, three_catalogs().catalogs, stats, out));
  ASSERT_EQ(out.size(), 3u);
  // Sorted by package, locale, precedence, layer, path.
  EXPECT_EQ(out[0].path, "app/de.ftl");
  // Precedence decides here, 0 before 1. By layer, app would precede base, and by path the hyphen
  // sorts before the dot, so either of those compared first would put en-extra ahead.
  EXPECT_EQ(out[1].path, "app/en.ftl");
  EXPECT_EQ(out[2].path, "app/en-extra.ftl");
  for (const CheckedCatalog& c : out) EXPECT_EQ(cache.at(catalog_cache_key(c)).get(), c.parsed.get());
  // The range is in bytes with an exclusive end: the five letters of hello at the start of the
  // source give 0 to 5.
  EXPECT_EQ(out[1].message_id_span("hello"), (ByteRange{0, 5}));
  EXPECT_EQ(out[1].message_id_span("absent"), std::nullopt);

  // One copy of each source: a checked catalog reads its parse's buffer,
  // whether parsed now or reused.
  for (const CheckedCatalog& c : out) EXPECT_EQ(c.source.data(), c.parsed->source.text().data()) << c.path;

  // A replaced entry stays valid for whoever still holds it.
  const CachedCatalog held = out[1].parsed;
  CompileRequest edited = three_catalogs();
  // Index 0 of the request is app/en.ftl, the same catalog as index 1 of the sorted output held
  // above.
  edited.catalogs[0].source = "hello = Hi\n";
  std::vector<CheckedCatalog> again;
  ASSERT_FALSE(check_catalogs_through_cache(cache, edited.catalogs, stats, again));
  EXPECT_NE(cache.at(catalog_cache_key(edited.catalogs[0])).get(), held.get());
  EXPECT_TRUE(held->messages.contains("hello"));
  // This list mixes one newly parsed catalog with two reused ones, so both paths are covered.
  for (const CheckedCatalog& c : again) {
    EXPECT_EQ(c.source.data(), c.parsed->source.text().data()) << c.path;
    // Equal data pointers say nothing about length, so the full text is compared as well.
    EXPECT_EQ(c.source, c.parsed->source.text()) << c.path;
  }
}

TEST(CatalogCache, MessageFindingsAreLocatedAtTheParsedIdentifier) {
  // Authored catalogs carry no id ranges: a finding is located on the line
  // "id =" of the source, which must be where the parse found the id, also
  // past lines that start with a prefix of it, continued text, variants and
  // placeables that begin a line, and CRLF line ends.
  const std::string source =
      "# hello = in a comment\n"
      "hello-world = x\n"
      "multi =\n"
      "    hello = continued text\n"
      "sel = { $n ->\n"
      "[one] one\n"
      "*[other] { \"hello\" }\n"
      "}\n"
      "ref = {\n"
      "hello-world\n"
      "}\n"
      "hello   = Hi\r\n"
      "  .hello = attribute\r\n"
      "last=x";
  CompilerCache cache;
  std::vector<CheckedCatalog> out;
  CompileStats stats;
  ASSERT_FALSE(check_catalogs_through_cache(cache, {catalog("app/en.ftl", "app", "en", source)}, stats, out));
  ASSERT_EQ(out.size(), 1u);
  const CheckedCatalog& checked = out[0];
  // Confirms the precondition of the test: with no ranges supplied, the position has to be found
  // in the source text.
  ASSERT_TRUE(checked.definition_ranges.empty());
  for (const auto& [id, message] : checked.parsed->messages) {
    const I18nError error = locate_message_diagnostic(I18nErrorCode::ParamMissing, "finding", checked, id);
    const ByteRange span = checked.message_id_span(id).value();
    // For example, the comment line takes 23 bytes with its newline, so hello-world spans 23 to
    // 34. A plain text search for hello would stop at byte 2, inside the comment.
    EXPECT_EQ((ByteRange{error.start.value(), error.end.value()}), span) << id;
    EXPECT_EQ(span.start, message.id.name.start()) << id;
  }
}

// The higher value is given first, so input order cannot explain the result. Read as unsigned
// 32-bit, -5 would become 4294967291 and sort last.
TEST(CatalogCache, NegativePrecedenceSortsFirst) {
  CompilerCache cache;
  std::vector<CheckedCatalog> out;
  CompileStats stats;
  const std::vector<CatalogSpec> specs{catalog("b.ftl", "app", "en", "", "base", 3),
                                       catalog("a.ftl", "app", "en", "", "base", -5)};
  ASSERT_FALSE(check_catalogs_through_cache(cache, specs, stats, out));
  EXPECT_EQ(out[0].precedence, -5);
  EXPECT_EQ(out[1].precedence, 3);
}

TEST(CatalogCache, RefusesAliasingIdentities) {
  struct Case {
    const char* what;
    std::vector<CatalogSpec> specs;
    const char* code;
    const char* message;
  };
  using namespace std::string_literals;
  // The s suffix matters for the NUL rows: a plain literal turned into a std::string ends at its
  // first NUL, and the byte under test would be lost.
  const Case cases[] = {
      {"same key, other source",
       {catalog("app/en.ftl", "app", "en", "a = 1\n"), catalog("app/en.ftl", "app", "en", "b = 2\n")},
       "I18N_DUPLICATE_CATALOG",
       "catalog \"app/en.ftl\" is given twice with different sources"},
      {"NUL in package",
       {catalog("p.ftl", "a\0b"s, "en", "")},
       "I18N_CATALOG_NAME",
       "catalog \"p.ftl\" has a NUL byte in its package"},
      {"NUL in layer",
       {catalog("p.ftl", "app", "en", "", "ba\0se"s)},
       "I18N_CATALOG_NAME",
       "catalog \"p.ftl\" has a NUL byte in its layer"},
      {"NUL in path",
       {catalog("p\0.ftl"s, "app", "en", "")},
       "I18N_CATALOG_NAME",
       "catalog \"p\\0.ftl\" has a NUL byte in its path"},
  };
  for (const Case& c : cases) {
    const auto error = check_catalog_identities(c.specs);
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_EQ(error->code, c.code) << c.what;
    EXPECT_EQ(error->message, c.message) << c.what;
  }
  // The same key with the same source is one catalog given twice: parsed
  // once, then reused.
  const std::vector<CatalogSpec> twice{catalog("app/en.ftl", "app", "en", "-t = x\n"),
                                       catalog("app/en.ftl", "app", "en", "-t = x\n")};
  EXPECT_FALSE(check_catalog_identities(twice));
  CompilerCache cache;
  std::vector<CheckedCatalog> out;
  CompileStats stats;
  ASSERT_FALSE(check_catalogs_through_cache(cache, twice, stats, out));
  // The cache starts empty, so the one reuse comes from the second copy finding the entry of the
  // first. Linked outputs stay 0 because this step does no linking.
  EXPECT_EQ(stats, (CompileStats{1, 1, 0, 0, 0}));

  // Through the driver the refusal comes before any eviction.
  CompilerCache kept;
  // No catalog in the request has this key, so the cache step would evict the entry. It serves as
  // a marker: its survival shows the refusal came earlier.
  kept.emplace("v1 old", nullptr);
  CompileRequest r = request({"en"}, {package("app", "en")}, cases[0].specs);
  auto failed = compile_checked(kept, r);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, "I18N_DUPLICATE_CATALOG");
  EXPECT_EQ(kept.size(), 1u);
}

// A large graph's warnings: the same list as gathered alone, and an error
// of the output loop still ends the compile.
TEST(CompileDriver, WarningsOfALargeGraphAndAnErrorOfTheOutputLoop) {
  const auto project = [](const std::string& extra) {
    std::string source;
    for (int i = 0; i < 1500; ++i) {
      const std::string id = "m" + std::to_string(i);
      // Indexes 7, 107, up to 1407 get no @param line. That is one in each hundred of 1500, which
      // gives the 15 warnings expected below, with m7 first.
      source += i % 100 == 7 ? id + " = { $v }\n" : "# @param {str} $v\n" + id + " = { $v }\n";
    }
    return request({"en", "de"}, {package("app", "en")}, {catalog("app/en.ftl", "app", "en", source + extra)});
  };
  CompilerCache cache;
  auto compiled = compile_checked(cache, project(""));
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  auto graph = graph_of(project(""));
  ASSERT_TRUE(graph.ok());
  auto alone = report_missing_param_types(graph.value());
  ASSERT_TRUE(alone.ok());
  ASSERT_EQ(compiled.value().diagnostics.size(), 15u);
  // Compares the whole lists, so the order of the warnings must match too, not just their number.
  EXPECT_EQ(compiled.value().diagnostics, alone.value());
  EXPECT_EQ(compiled.value().diagnostics.front().message, "Message m7 uses $v without an @param type declaration.");
  // compile_error gives an empty code on success, so an error lost among the warnings would fail
  // here.
  EXPECT_EQ(compile_error(project("zz = { FOO(\"x\") }\n")).code, "I18N_FUNCTION_UNSUPPORTED");
}

TEST(CompileDocument, SameRequestTwiceGivesOtherStatsAndTheSameRevision) {
  CompilerCache cache;
  auto first = compile_checked(cache, three_catalogs());
  auto second = compile_checked(cache, three_catalogs());
  ASSERT_TRUE(first.ok() && second.ok());
  // The first compile parses three catalogs and the second reuses three. The revisions still
  // agree, so the counters must stay out of the hash.
  EXPECT_NE(first.value().stats, second.value().stats);
  EXPECT_EQ(first.value().revision, second.value().revision);
  EXPECT_EQ(first.value().revision, artifact_revision(first.value()));
  const std::string text = write_compile_result(first.value());
  // bye is authored only in English, yet the manifest must list it under de as well.
  EXPECT_NE(text.find("\"manifest\":{\"de\":{\"bye\":{"), std::string::npos) << text;
  EXPECT_EQ(first.value().formats_revision, "76fea0a6e5ec9b50e86e2442808194247ae49094aaefa7e3233336b1e69ee57b");
}

// Pins member order, spacing and both hashes. Any change to the document's layout or to what is
// hashed shows up here and needs new expected text.
TEST(CompileDocument, AnEmptyProjectByteForByte) {
  CompilerCache cache;
  auto result = compile_checked(cache, request({"en"}, {}, {}));
  ASSERT_TRUE(result.ok());
  // Each kind of format is written even when it has no profiles, so the registry of a project
  // without formats is not an empty object.
  const std::string registry =
      "{\"number\":{},\"percent\":{},\"currency\":{},\"date\":{},\"time\":{},\"datetime\":{},"
      "\"relative_time\":{},\"list\":{},\"unit\":{}}";
  EXPECT_EQ(write_compile_result(result.value()),
            "{\"schema_version\":1,\"compiler_version\":\"0.1.0\",\"revision\":"
            "\"89f93f3dae5f9c4b48594f4af99a467fa9ae01743e560bcbeb8906e8626b72ff\",\"artifacts\":{},"
            "\"manifest\":{\"en\":{}},\"source_maps\":[],\"stats\":{\"parsed_catalogs\":0,\"reused_catalogs\":0,"
            "\"invalidated_catalogs\":0,\"evicted_catalogs\":0,\"linked_outputs\":0},\"formats\":" +
                registry +
                ",\"formats_revision\":\"76fea0a6e5ec9b50e86e2442808194247ae49094aaefa7e3233336b1e69ee57b\","
                "\"diagnostics\":[]}");
}

// The document written once, its revision hashed from its own bytes, is
// the document and revision of two separate writings: with every member
// filled (diagnostics, source maps, texts that need escapes) and empty.
TEST(CompileDocument, WrittenOnceGivesTheRevisionAndTextOfSeparateWritings) {
  CompileRequest filled =
      request({"en", "de"}, {package("app", "en")},
              {catalog("app/en.ftl", "app", "en",
                       "# @param {int} $count\nitems = { $count ->\n    [one] One \"item\"\n"
                       "   *[other] { NUMBER($count, profile: \"n\") } items\n}\n    .title = Cart\\Korb\n"
                       "greet = Hi { $user }, \u00fc\n"),
               catalog("app/de.ftl", "app", "de", "greet = Hallo { $user }\n")});
  // Registers the profile that the NUMBER call in the English catalog refers to by name.
  filled.formats.number["n"] = NumberProfile{};
  const std::pair<const char*, CompileRequest> cases[] = {
      {"filled", std::move(filled)}, {"three catalogs", three_catalogs()}, {"empty", request({"en"}, {}, {})}};
  for (const auto& [what, r] : cases) {
    SCOPED_TRACE(what);
    // Two caches, because the stats are part of the compared text. With a shared one the second
    // compile would report reused catalogs, and the documents would differ.
    CompilerCache cache, again;
    auto separate = compile_catalog_graph(cache, CompileRequest(r));
    ASSERT_TRUE(separate.ok()) << separate.error().message;
    auto once = compile_catalog_content(again, CompileRequest(r));
    ASSERT_TRUE(once.ok()) << once.error().message;
    EXPECT_TRUE(once.value().revision.empty());
    // Fills in the revision of the result it is given besides returning the text, so it has to run
    // before the revisions are compared.
    const std::string text = write_revised_compile_result(once.value());
    EXPECT_EQ(once.value().revision, separate.value().revision);
    EXPECT_EQ(text, write_compile_result(separate.value()));
    // Guards the test itself: greet uses $user without an @param line, so a warning is due, and
    // without it the comparison would not cover diagnostics. The string_view makes this a
    // comparison of text instead of pointers.
    if (std::string_view(what) == "filled") {
      EXPECT_FALSE(separate.value().diagnostics.empty());
      EXPECT_FALSE(separate.value().source_maps.empty());
    }
  }
}

TEST(CompileDocument, ActiveLocalesAreSortedForTheManifest) {
  CompilerCache cache;
  // The locales are given as fr, de and neither has a catalog. Both must still appear in the
  // manifest, in sorted order.
  CompileRequest r = request({"fr", "de"}, {package("app", "en")}, {catalog("app/en.ftl", "app", "en", "")});
  auto result = compile_checked(cache, std::move(r));
  ASSERT_TRUE(result.ok());
  std::string order;
  for (const auto& [locale, outputs] : result.value().manifest) order += locale + " ";
  EXPECT_EQ(order, "de fr ");
}

}  // namespace
}  // namespace velto::i18n
