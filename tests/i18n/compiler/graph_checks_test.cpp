// The whole-graph checks: packages and owners, fallback cycles, layer
// outputs, owner sources, @param declarations of translations, the
// missing-type warnings and the public outputs.
#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"
#include "i18n/compiler/catalog_cache.h"
#include "i18n/compiler/fallbacks.h"
#include "i18n/compiler/missing_param_types.h"
#include "i18n/compiler/owner_sources.h"
#include "i18n/compiler/package_checks.h"
#include "i18n/compiler/public_outputs.h"

namespace velto::i18n {
namespace {

using namespace testing;

// Builds catalog graphs from small requests and checks what the whole-graph steps accept, reject,
// choose and report. Most tests call graph_of, which runs the package, owner, layer and
// declaration checks, and then pass the accepted graph to a query such as owner_source_index,
// report_missing_param_types or index_public_outputs. One test fills a graph by hand to reach
// states that those checks reject. error_of turns the outcome into one string, "code: message" or
// empty for an accepted graph, so that table-driven tests can compare both kinds of result in the
// same way.
std::string error_of(const CompileRequest& r) {
  auto graph = graph_of(r);
  return graph.ok() ? "" : graph.error().code + ": " + graph.error().message;
}

TEST(PackageChecks, OwnershipAndFallbackFailures) {
  struct Case {
    const char* what;
    CompileRequest request;
    std::string expected;  // "" when the graph is accepted
  };
  // The package name doubles as the layer name, so hello of a and hello of b lie in different
  // layers and do not clash as layer outputs. That leaves ownership as the thing under test when
  // both are used.
  const auto hello = [](const char* pkg) {
    return catalog(std::string(pkg) + "/en.ftl", pkg, "en", "hello = Hi\n", pkg);
  };
  CompileRequest cycle = request({"en", "de"}, {package("a", "en")}, {hello("a")});
  // The cycle is expected to be reported through de, although en stands first among the active
  // locales: the order of the active list does not pick the name.
  cycle.fallbacks = {{"de", {"en"}}, {"en", {"de"}}};
  CompileRequest self = request({"en"}, {package("a", "en")}, {hello("a")});
  self.fallbacks = {{"en", {"en"}}};
  CompileRequest diamond = request({"a", "b", "c", "d"}, {package("a", "en")}, {hello("a")});
  // Here d is reached twice, through b and through c, but no path leads back to its start. A check
  // that took each repeated visit for a cycle would wrongly reject this.
  diamond.fallbacks = {{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d"}}};
  CompileRequest chain = request({"de", "de-AT", "en"}, {package("a", "en")}, {hello("a")});
  chain.fallbacks = {{"de", {"de-AT"}}, {"de-AT", {"en"}}};
  CompileRequest both = request({"en"}, {package("a", "en"), package("a", "en")},
                                {hello("a"), catalog("a/en2.ftl", "a", "en", "hello = Again\n")});

  // Names go into messages as they are when plain, and otherwise quoted. Control characters are
  // escaped, as in "hel\0lo", whose length of 6 is passed explicitly because the literal would
  // otherwise stop at the NUL. Long names are cut: of 90 letters, 80 are shown, followed by dots.
  // In the first case both packages also export hello, so the expected code shows that the
  // duplicate package is found before the duplicate owner.
  Case cases[] = {
      {"duplicate package before its exports",
       request({"en"}, {package("a", "en", {"hello"}), package("a", "en", {"hello"})}, {hello("a")}),
       "I18N_DUPLICATE_PACKAGE: package a is declared more than once"},
      {"same export twice", request({"en"}, {package("a", "en", {"hello", "hello"})}, {hello("a")}),
       "I18N_DUPLICATE_OWNER: package a exports message hello more than once"},
      {"names with control characters",
       request({"en"}, {package("a", "en", {std::string("hel\0lo", 6)})}, {hello("a")}),
       "I18N_OWNER_SOURCE_MISSING: owner a does not define exported message \"hel\\0lo\" in source locale en"},
      {"a package name with a line break", request({"en"}, {package("a\nb", "en"), package("a\nb", "en")}, {}),
       "I18N_DUPLICATE_PACKAGE: package \"a\\nb\" is declared more than once"},
      {"a long package name",
       request({"en"}, {package(std::string(90, 'p'), "en"), package(std::string(90, 'p'), "en")}, {}),
       "I18N_DUPLICATE_PACKAGE: package \"" + std::string(80, 'p') + "\"... is declared more than once"},
      {"implicit owner, then an explicit one",
       request({"en"}, {package("a", "en"), package("b", "en", {"hello"})}, {hello("a"), hello("b")}),
       "I18N_DUPLICATE_OWNER: message hello is exported by both a and b"},
      {"explicit owner first",
       request({"en"}, {package("b", "en", {"hello"}), package("a", "en")}, {hello("a"), hello("b")}), ""},
      {"two implicit owners", request({"en"}, {package("a", "en"), package("b", "en")}, {hello("a"), hello("b")}), ""},
      {"unknown package", request({"en"}, {}, {hello("a")}),
       "I18N_UNKNOWN_PACKAGE: catalog a/en.ftl names unknown package a"},
      {"fallback cycle", std::move(cycle), "I18N_FALLBACK_CYCLE: fallback graph contains a cycle through de"},
      {"fallback to itself", std::move(self), "I18N_FALLBACK_CYCLE: fallback graph contains a cycle through en"},
      {"diamond", std::move(diamond), ""},
      {"chain", std::move(chain), ""},
      {"package step before layer step", std::move(both),
       "I18N_DUPLICATE_PACKAGE: package a is declared more than once"},
      {"owner source missing", request({"en"}, {package("a", "en", {"hello"}), package("b", "en")}, {hello("b")}),
       "I18N_OWNER_SOURCE_MISSING: owner a does not define exported message hello in source locale en"},
      {"translation only",
       request({"en", "de"}, {package("a", "en", {"hello"})}, {catalog("a/de.ftl", "a", "de", "hello = Hallo\n")}),
       "I18N_OWNER_SOURCE_MISSING: owner a does not define exported message hello in source locale en"},
      {"equal terms are no layer output",
       request({"en"}, {package("a", "en")},
               {catalog("a/1.ftl", "a", "en", "-t = x\n"), catalog("a/2.ftl", "a", "en", "-t = y\n")}),
       ""},
      {"other precedence",
       request({"en"}, {package("a", "en")}, {hello("a"), catalog("a/2.ftl", "a", "en", "hello = x\n", "base", 1)}),
       ""},
      {"other layer",
       request({"en"}, {package("a", "en")}, {hello("a"), catalog("a/2.ftl", "a", "en", "hello = x\n", "app")}), ""},
      {"shared layer beside another layer",
       request({"en"}, {package("a", "en")},
               {catalog("a/1.ftl", "a", "en", "hello = Hi\n"), catalog("a/2.ftl", "a", "en", "hello = x\n", "app"),
                catalog("a/3.ftl", "a", "en", "bye = y\nhello = z\n")}),
       "I18N_DUPLICATE_LAYER_OUTPUT: message hello is defined more than once in locale en, layer base, precedence 0"},
  };
  // The whole text is compared, so wording counts too. The ownership rows depend on package order:
  // an explicit export of an id that an earlier package owns implicitly is an error, while a
  // package without exports simply leaves out ids already owned. In the last row the first and
  // third catalogs share layer base and clash over hello, with a catalog of another layer between
  // them.
  for (Case& c : cases) EXPECT_EQ(error_of(c.request), c.expected) << c.what;
}

TEST(PackageChecks, LayerOutputErrorIsAtTheLaterCatalog) {
  // The catalogs belong to different packages, but the clash depends on locale, layer and
  // precedence, which are equal here. The negative precedence also shows that the sign reaches the
  // message.
  const CompileRequest r = request({"en"}, {package("a", "en"), package("b", "en")},
                                   {catalog("a/en.ftl", "a", "en", "x = 1\nhello = Hi\n", "base", -1),
                                    catalog("b/en.ftl", "b", "en", "# c\nhello = Yo\n", "base", -1)});
  auto graph = graph_of(r);
  ASSERT_FALSE(graph.ok());
  const I18nError& e = graph.error();
  EXPECT_EQ(e.code, "I18N_DUPLICATE_LAYER_OUTPUT");
  EXPECT_EQ(e.message, "message hello is defined more than once in locale en, layer base, precedence -1");
  EXPECT_EQ(e.path, "b/en.ftl");
  EXPECT_EQ(e.start, 4u);
  EXPECT_EQ(e.end, 9u);
  EXPECT_EQ(e.line, 2u);
  EXPECT_EQ(e.column, 1u);
  EXPECT_EQ(e.message_id, "hello");
  ASSERT_EQ(e.related.size(), 1u);
  EXPECT_EQ(e.related[0], (RelatedNote{"previous definition is here", "a/en.ftl", 6, 11, 2, 1}));
}

TEST(PackageChecks, ParamDeclarationsOnlyInTheOwnerSource) {
  // The declaration line is 26 bytes long plus a line break, which puts the message name at offset
  // 27. The position checks at the end of this test rely on that.
  const std::string source = "# @param {str} $name - who\nhello = Hi { $name }\n";
  struct Case {
    const char* what;
    std::vector<CatalogSpec> extra;
    std::string expected;
  };
  // An override in the source locale may repeat the declaration if the type agrees; a changed
  // description does no harm. Another type, or a declaration in de, gives the same error. The
  // message secret is not exported by app, so declaring a parameter on it fails as an unknown
  // public message instead.
  const Case cases[] = {
      {"source only", {}, ""},
      {"exact source-locale override, other description",
       {catalog("app/over.ftl", "app", "en", "# @param {str} $name - someone\nhello = Hey { $name }\n", "app", 5)},
       ""},
      {"override with another type",
       {catalog("app/over.ftl", "app", "en", "# @param {int} $name\nhello = Hey { $name }\n", "app", 5)},
       "I18N_TRANSLATION_PARAM_DECLARATION: only the defining owner's source message or an exact source-locale "
       "override may declare @param values for hello"},
      {"translation",
       {catalog("app/de.ftl", "app", "de", source)},
       "I18N_TRANSLATION_PARAM_DECLARATION: only the defining owner's source message or an exact source-locale "
       "override may declare @param values for hello"},
      {"declared but not public",
       {catalog("app/de.ftl", "app", "de", "# @param {str} $n\nsecret = { $n }\n")},
       "I18N_UNKNOWN_PUBLIC_MESSAGE: message secret has no defining package"},
  };
  for (const Case& c : cases) {
    CompileRequest r =
        request({"en", "de"}, {package("app", "en", {"hello"})}, {catalog("app/en.ftl", "app", "en", source)});
    for (const CatalogSpec& spec : c.extra) r.catalogs.push_back(spec);
    EXPECT_EQ(error_of(r), c.expected) << c.what;
  }
  CompileRequest translated =
      request({"en", "de"}, {package("app", "en", {"hello"})},
              {catalog("app/en.ftl", "app", "en", source), catalog("app/de.ftl", "app", "de", source)});
  auto graph = graph_of(translated);
  ASSERT_FALSE(graph.ok());
  EXPECT_EQ(graph.error().path, "app/de.ftl");
  EXPECT_EQ(graph.error().start, 27u);
  EXPECT_EQ(graph.error().line, 2u);
  EXPECT_EQ(graph.error().column, 1u);
  EXPECT_EQ(graph.error().message_id, "hello");
}

TEST(OwnerSources, PrecedenceThenLayerThenPath) {
  struct Case {
    const char* what;
    std::vector<CatalogSpec> catalogs;
    const char* chosen;
  };
  // Competing catalogs differ in precedence or layer, because two definitions of m with all of
  // locale, layer and precedence equal would be rejected while the graph is built. In the last row
  // the rivals have precedence 9 but belong to locale de or package lib, so a.ftl with 0 still
  // wins. The lib catalog holds just a term, which gives lib no message to own.
  const Case cases[] = {
      {"0 beats -1",
       {catalog("a.ftl", "app", "en", "m = 1\n", "base", 0), catalog("b.ftl", "app", "en", "m = 2\n", "base", -1)},
       "a.ftl"},
      {"base beats app",
       {catalog("a.ftl", "app", "en", "m = 1\n", "app"), catalog("b.ftl", "app", "en", "m = 2\n", "base")},
       "b.ftl"},
      {"greater path",
       {catalog("a.ftl", "app", "en", "m = 1\n", "x"), catalog("b.ftl", "app", "en", "m = 2\n", "y", 0)},
       "b.ftl"},
      {"other locales and packages do not compete",
       {catalog("a.ftl", "app", "en", "m = 1\n"), catalog("z.ftl", "app", "de", "m = 2\n", "base", 9),
        catalog("y.ftl", "lib", "en", "-t = 2\n", "base", 9)},
       "a.ftl"},
  };
  for (const Case& c : cases) {
    auto graph = graph_of(request({"en"}, {package("app", "en", {"m"}), package("lib", "en")}, c.catalogs));
    ASSERT_TRUE(graph.ok()) << c.what << ": " << graph.error().message;
    auto index = owner_source_index(graph.value(), "m");
    ASSERT_TRUE(index.ok()) << c.what;
    EXPECT_EQ(graph.value().catalogs[index.value()].path, c.chosen) << c.what;
    // Here each competing definition of m has a value, so asking for the value output must give
    // the same catalog as asking for the message.
    auto output = owner_source_definition(graph.value(), OutputKey{"m", std::nullopt});
    ASSERT_TRUE(output.ok()) << c.what;
    EXPECT_EQ(output.value(), index.value()) << c.what;
  }
}

TEST(OwnerSources, OutputDefinitionsAndSpans) {
  // The two definitions of m are split on purpose: a.ftl has the higher precedence but just the
  // attribute, and b.ftl has the value. The attribute x of n exists in the German catalog alone.
  auto graph = graph_of(request(
      {"en"}, {package("app", "en", {"m", "n"})},
      {catalog("a.ftl", "app", "en", "m =\n    .title = T\nn = N\n", "base", 1),
       catalog("b.ftl", "app", "en", "m = V\n", "base", 0), catalog("c.ftl", "app", "de", "n = N\n    .x = X\n")}));
  ASSERT_TRUE(graph.ok()) << graph.error().message;
  const CatalogGraph& g = graph.value();
  // The value comes from the lower precedence: the higher one has none.
  auto value = owner_source_definition(g, OutputKey{"m", std::nullopt});
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(g.catalogs[value.value()].path, "b.ftl");
  // Each output is looked up on its own, so the title comes from a.ftl while the value of the same
  // message came from b.ftl.
  auto title = owner_source_definition(g, OutputKey{"m", "title"});
  ASSERT_TRUE(title.ok());
  EXPECT_EQ(g.catalogs[title.value()].path, "a.ftl");
  // The span of an attribute is its name without the dot: "m =" and a line break take 4 bytes,
  // four spaces and the dot bring the offset to 9, and title ends at 14.
  EXPECT_EQ(definition_span(*g.catalogs[title.value()].parsed, OutputKey{"m", "title"}), (ByteRange{9, 14}));
  // A translation cannot supply a missing source output: n has a definition in en, but .x is in
  // de, so the lookup fails with an error that names the output n.x.
  auto missing = owner_source_definition(g, OutputKey{"n", "x"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, "I18N_OWNER_SOURCE_OUTPUT_MISSING");
  EXPECT_EQ(missing.error().message, "owner source is missing output n.x");
  auto unknown = owner_source_definition(g, OutputKey{"zz", "a"});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message, "message zz has no defining package");
  // With no owner there is no catalog to point at, so the error carries no path.
  EXPECT_FALSE(unknown.error().path.has_value());
}

TEST(OwnerSources, InternalMissesAreErrors) {
  CatalogGraph graph;
  // The owner ghost has no entry among the packages, a state that a request cannot produce through
  // the checks. The lookups must answer with an internal error instead of assuming the package is
  // there.
  graph.owners.emplace("m", "ghost");
  auto index = owner_source_index(graph, "m");
  ASSERT_FALSE(index.ok());
  EXPECT_EQ(index.error().code, "I18N_INTERNAL_GRAPH");
  ASSERT_TRUE(check_owner_sources(graph).has_value());
  EXPECT_EQ(check_owner_sources(graph)->code, "I18N_INTERNAL_GRAPH");
  EXPECT_EQ(report_missing_param_types(graph).error().code, "I18N_INTERNAL_GRAPH");
  // This step returns a plain list and has no way to report an error, so the broken graph gives an
  // empty one.
  EXPECT_TRUE(index_public_outputs(graph).empty());
  // The catalog list is empty, so index 7 must not be used to read from it. Once ghost is a known
  // package, the lookup passes the internal error and ends with a missing owner source.
  graph.definitions["m"].catalogs = {7};  // an index past the catalog list
  graph.packages.emplace("ghost", package("ghost", "en"));
  EXPECT_EQ(owner_source_index(graph, "m").error().code, "I18N_OWNER_SOURCE_MISSING");
}

TEST(MissingParamTypes, OneWarningPerUndeclaredVariableAtItsFirstReference) {
  // The text covers the cases around a reference: a declared variable, a repeated one, one in an
  // attribute, a selector and a function argument. The other two catalogs set their policy
  // explicitly, and the one with Ignore must add nothing to the list.
  auto graph = graph_of(
      request({"en"}, {package("app", "en")},
              {catalog("app/en.ftl", "app", "en",
                       "hello = Hi { $name }\n"
                       "# @param {str} $who\n"
                       "two = { $b } { $who } { $a } { $b }\n"
                       "attr = { $x }\n    .title = { $y } { NUMBER($x) }\n"
                       "sel = { $k ->\n   *[one] { FN($arg) }\n}\n"
                       "-t = x\n"),
               catalog("app/ignored.ftl", "app", "en", "quiet = { $q }\n", "base", 0, MissingParamPolicy::Ignore),
               catalog("app/a-first.ftl", "app", "en", "zed = { $z }\n", "base", 0, MissingParamPolicy::Warning)}));
  ASSERT_TRUE(graph.ok()) << graph.error().message;
  auto found = report_missing_param_types(graph.value());
  ASSERT_TRUE(found.ok()) << found.error().message;
  std::vector<std::string> seen;
  for (const CompilerDiagnostic& d : found.value()) {
    EXPECT_EQ(d.code, "velto.i18n.missing-param-type");
    EXPECT_EQ(d.severity, "warning");
    // Puts path, message, byte range and position in one string, so a single comparison also
    // covers the order of the warnings.
    seen.push_back(d.path + " " + d.message_id + " " + std::to_string(d.start) + "-" + std::to_string(d.end) + " " +
                   std::to_string(d.line) + ":" + std::to_string(d.column));
  }
  // Catalogs come in path order, so a-first leads although it was given last; within a catalog the
  // order is by offset, which puts $b before $a. The range leaves out the dollar sign: in "hello =
  // Hi { $name }" the sign is at 13 and the name spans 14 to 18. The second $b and the $x inside
  // NUMBER add no warning, since one per variable and message is enough.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "app/a-first.ftl zed 9-10 1:10",
                      "app/en.ftl hello 14-18 1:15",
                      "app/en.ftl two 50-51 3:10",
                      "app/en.ftl two 66-67 3:26",
                      "app/en.ftl attr 87-88 4:11",
                      "app/en.ftl attr 107-108 5:17",
                      "app/en.ftl sel 135-136 6:10",
                      "app/en.ftl sel 156-159 7:17",
                  }));
  EXPECT_EQ(found.value()[1].message, "Message hello uses $name without an @param type declaration.");
}

TEST(PublicOutputs, ValuesThenAttributesInNameOrder) {
  // Some outputs are there to be left out: hidden is not exported by app, and m.german exists just
  // in the translation. The message only-attrs has no value, so its attribute is listed without an
  // entry for the message itself.
  const CompileRequest r = request(
      {"en", "de"}, {package("app", "en", {"m", "only-attrs"}), package("lib", "en")},
      {catalog("app/base.ftl", "app", "en", "m = V\n    .title = T\n    .aria-label = A\nhidden = H\n", "base"),
       catalog("app/top.ftl", "app", "en", "m = W\n    .extra = E\nonly-attrs =\n    .a = A\n", "base", 9),
       catalog("app/late.ftl", "app", "en", "m = Y\n    .title = U\n", "late", 9),
       catalog("app/de.ftl", "app", "de", "m = X\n    .german = G\n"), catalog("lib/en.ftl", "lib", "en", "l = L\n")});
  auto graph = graph_of(r);
  ASSERT_TRUE(graph.ok()) << graph.error().message;
  std::vector<std::string> names;
  const std::vector<OutputKey> outputs = index_public_outputs(graph.value());
  for (const OutputKey& key : outputs) names.push_back(output_name(key));
  EXPECT_EQ(names, (std::vector<std::string>{"l", "m", "m.aria-label", "m.extra", "m.title", "only-attrs.a"}));

  // The same walk records each output's owner-source catalog: the one that
  // owner_source_definition picks in a graph without that record.
  auto plain = graph_of(r);
  ASSERT_TRUE(plain.ok());
  // Sizes are compared first, so that the record can hold no output beyond the listed ones; the
  // loop then checks the catalog of each.
  ASSERT_EQ(graph.value().output_sources.size(), outputs.size());
  std::vector<std::string> sources;
  for (const OutputKey& key : outputs) {
    I18nResult<std::size_t> picked = owner_source_definition(plain.value(), key);
    ASSERT_TRUE(picked.ok()) << picked.error().message;
    EXPECT_EQ(graph.value().output_sources.at(key), picked.value());
    sources.push_back(graph.value().catalogs[picked.value()].path);
  }
  // Traced for m: top.ftl and late.ftl both have precedence 9, and layer late wins over base
  // although the path of top.ftl is greater. Its title also comes from late.ftl, over the one with
  // precedence 0. The attributes aria-label and extra each have one definer, so they stay with
  // base.ftl and top.ftl.
  EXPECT_EQ(sources, (std::vector<std::string>{"lib/en.ftl", "app/late.ftl", "app/base.ftl", "app/top.ftl",
                                               "app/late.ftl", "app/top.ftl"}));
}

TEST(Fallbacks, ExpandDepthFirstWithoutRepeats) {
  // From de-CH the walk enters de and follows it to en before it turns to fr. The fallback of fr
  // is en again, which is already in the chain and is not added twice.
  const Fallbacks fallbacks{{"de-CH", {"de", "fr"}}, {"de", {"en"}}, {"fr", {"en"}}};
  std::vector<std::string> chain{"de-CH"};
  expand_fallbacks(fallbacks, "de-CH", chain);
  EXPECT_EQ(chain, (std::vector<std::string>{"de-CH", "de", "en", "fr"}));
  // A locale already in the chain is skipped together with its own fallbacks. As de is held from
  // the start, en is not reached through it and arrives later through fr, so the order changes to
  // fr, en.
  std::vector<std::string> held{"de-CH", "de"};
  expand_fallbacks(fallbacks, "de-CH", held);
  EXPECT_EQ(held, (std::vector<std::string>{"de-CH", "de", "fr", "en"}));
}

}  // namespace
}  // namespace velto::i18n
