// Whole compiles through the driver: artifact texts, manifest entries and
// source maps of small projects, and what fallback locales produce.
#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"
#include "i18n/compiler/internal_ids.h"

namespace velto::i18n {
namespace {

using namespace testing;

// Compiles small in-memory projects from request to result and compares the artifacts, manifests,
// source maps and stats that come out. A test builds a CompileRequest from packages and catalogs,
// passes it to compile_checked with a CompilerCache of its own, then reads parts of the
// CompileResult. Where an expected internal id is needed, it is computed from the same locale, key
// and catalog instead of being written out. origin serves that step: it copies a spec into the
// CatalogSpec part of a CheckedCatalog and leaves the rest at its defaults, so it must get a spec
// of the compiled request.
CheckedCatalog origin(const CatalogSpec& spec) {
  CheckedCatalog catalog;
  static_cast<CatalogSpec&>(catalog) = spec;
  return catalog;
}

const OutputKey kHello{"hello", std::nullopt};

TEST(EndToEndCompile, SourceTranslationAndFallback) {
  const std::string en = "# @param {str} $user\nhello = Hello, { $user }!\n";
  const std::string de = "hello = Hallo, { $user }!\n";
  CompileRequest r = request({"de", "en", "fr"}, {package("app", "en")},
                             {catalog("app/en.ftl", "app", "en", en), catalog("app/de.ftl", "app", "de", de),
                              catalog("app/fr.ftl", "app", "fr", "# no messages yet\n")});
  // The fr catalog holds just a comment, so hello can reach fr through this entry alone.
  r.fallbacks = {{"fr", {"en"}}};
  CompilerCache cache;
  auto first = compile_checked(cache, r);
  ASSERT_TRUE(first.ok()) << first.error().code << " " << first.error().message;
  const CompileResult& result = first.value();

  // The id takes in the locale of the artifact line, so the fr entry further down must carry this
  // en id and not one made for fr.
  const std::string en_id = output_internal_id("en", kHello, origin(r.catalogs[0]));
  const std::string de_id = output_internal_id("de", kHello, origin(r.catalogs[1]));
  ASSERT_EQ(result.artifacts.size(), 2u);  // no fr artifact: fr is served by en
  EXPECT_EQ(result.artifacts.at("en"), en_id + " = Hello, { VELTO_TEXT($user) }!\n");
  // The German catalog declares no type for $user, yet its reference is wrapped as well: the str
  // declaration of the owner's source message applies to the translation.
  EXPECT_EQ(result.artifacts.at("de"), de_id + " = Hallo, { VELTO_TEXT($user) }!\n");

  const ManifestEntry& fr = result.manifest.at("fr").at("hello");
  EXPECT_EQ(fr.bundle_locale, "en");
  EXPECT_EQ(fr.internal_id, en_id);
  EXPECT_EQ(fr.contract, (ParameterContract{{"user", "str"}}));
  EXPECT_EQ(fr.definition->owner, "app");
  EXPECT_EQ(fr.definition->owner_source_locale, "en");
  EXPECT_EQ(fr.definition->definition_path, "app/en.ftl");
  EXPECT_EQ(fr.definition->definition_start, en.find("hello"));
  EXPECT_EQ(fr.definition->definition_line, 2u);
  EXPECT_EQ(fr.selected_path, "app/en.ftl");
  // The selected path is the catalog whose text is served, so it differs per locale, while the
  // definition checked above describes the owner's source message.
  EXPECT_EQ(result.manifest.at("de").at("hello").selected_path, "app/de.ftl");
  // Outputs are counted per locale: hello in de, en and fr makes 3, although just two artifact
  // lines exist.
  EXPECT_EQ(result.stats.linked_outputs, 3u);

  ASSERT_EQ(result.source_maps.size(), 2u);  // sorted: de before en
  const SourceMapEntry& map = result.source_maps[0];
  EXPECT_EQ(map.generated_locale, "de");
  EXPECT_EQ(map.internal_id, de_id);
  EXPECT_EQ(map.output, "hello");
  EXPECT_EQ(map.authored_path, "app/de.ftl");
  // The authored range covers $user with its dollar sign: "hello = Hallo, { " is 17 bytes, and
  // five more end the range at 22. Columns count from 1, hence 18 for offset 17.
  EXPECT_EQ(map.authored_start, 17u);
  EXPECT_EQ(map.authored_end, 22u);
  EXPECT_EQ(map.authored_line, 1u);
  EXPECT_EQ(map.authored_column, 18u);
  // The generated offset is the 26-byte id, 3 bytes for " = " and 9 for "Hallo, { ", together 38,
  // which is column 39. The range then spans the 17 bytes of VELTO_TEXT($user), wrapper included,
  // and ends at 55.
  EXPECT_EQ(map.generated_start, 26u + 3u + 9u);
  EXPECT_EQ(map.generated_end, 26u + 3u + 9u + 17u);
  EXPECT_EQ(map.generated_line, 1u);
  EXPECT_EQ(map.generated_column, 39u);
  EXPECT_EQ(map.kind, "scalar");
  EXPECT_EQ(map.detail, "user");
  EXPECT_EQ(result.source_maps[1].generated_locale, "en");

  // The same request through the now filled cache must give the same revision and the same texts
  // as the first compile did.
  auto second = compile_checked(cache, r);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().revision, result.revision);
  EXPECT_EQ(second.value().artifacts, result.artifacts);
}

TEST(EndToEndCompile, FallbackLocaleGetsNoArtifactOfItsOwn) {
  CompileRequest r = request({"fr", "fr-CA"}, {package("app", "fr")},
                             {catalog("app/fr.ftl", "app", "fr", "hello = Bonjour\nbye = Salut\n    .title = T\n")});
  r.fallbacks = {{"fr-CA", {"fr"}}};
  CompilerCache cache;
  auto compiled = compile_checked(cache, r);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const CompileResult& result = compiled.value();
  ASSERT_EQ(result.artifacts.size(), 1u);
  EXPECT_TRUE(result.artifacts.contains("fr"));
  EXPECT_EQ(result.manifest.at("fr"), result.manifest.at("fr-CA"));
  EXPECT_EQ(result.manifest.at("fr").size(), 3u);  // bye, bye.title, hello
  // A value and its attribute are separate outputs with separate ids, so bye.title gets an
  // artifact line of its own instead of staying nested under bye.
  EXPECT_NE(result.manifest.at("fr").at("bye").internal_id, result.manifest.at("fr").at("bye.title").internal_id);
  std::size_t lines = 0;
  // Each output ends in one line break here, so counting breaks counts the lines: bye, bye.title
  // and hello make 3.
  for (const char c : result.artifacts.at("fr")) lines += c == '\n';
  EXPECT_EQ(lines, 3u);
  // Three outputs linked for two locales give 6, even though fr-CA adds no line to an artifact.
  EXPECT_EQ(result.stats.linked_outputs, 6u);
}

// Outputs come in key order, which is not their names' byte order: `m-x`
// and `m2` belong among `m`'s attributes. Every entry is found, in order.
TEST(EndToEndCompile, ManifestNamesAreInByteOrder) {
  CompileRequest r =
      request({"en"}, {package("app", "en")},
              {catalog("app/en.ftl", "app", "en", "m = v\n    .a = x\n    .b = y\nm-x = z\nm2 = w\nl = u\n")});
  CompilerCache cache;
  auto compiled = compile_checked(cache, r);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  std::string names;
  for (const auto& [name, entry] : compiled.value().manifest.at("en")) names += name + " ";
  // After the shared m the next byte decides: '-' is 45, '.' is 46 and '2' is 50. So m-x comes
  // before m.a, and m2 comes last.
  EXPECT_EQ(names, "l m m-x m.a m.b m2 ");
  EXPECT_EQ(compiled.value().manifest.at("en").at("m-x").internal_id.size(), 26u);
}

// A large compile keeps its result small by holding shares: one copy of an
// output's interface and contract in every locale, one contract for equal
// ones, and one copy of a line's internal id for its manifest entries and
// its source maps.
TEST(EndToEndCompile, EntriesHoldSharesOfRepeatedParts) {
  const std::string en =
      "# @param {str} $user\nhello = Hi { $user }\n# @param {str} $user\nbye = Bye { $user }\nplain = P\n";
  CompileRequest r = request({"en", "fr"}, {package("app", "en")}, {catalog("app/en.ftl", "app", "en", en)});
  r.fallbacks = {{"fr", {"en"}}};
  CompilerCache cache;
  auto compiled = compile_checked(cache, r);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const CompileResult& result = compiled.value();
  const ManifestEntry& hello_en = result.manifest.at("en").at("hello");
  const ManifestEntry& hello_fr = result.manifest.at("fr").at("hello");
  const ManifestEntry& bye_en = result.manifest.at("en").at("bye");
  EXPECT_TRUE(hello_en.definition.shares(hello_fr.definition));
  EXPECT_TRUE(hello_en.interface.shares(hello_fr.interface));
  EXPECT_TRUE(hello_en.contract.shares(hello_fr.contract));
  // hello and bye declare $user separately, but both contracts come to user: str, so equal
  // contracts are expected to end up as one.
  EXPECT_TRUE(hello_en.contract.shares(bye_en.contract));
  EXPECT_FALSE(hello_en.interface.shares(bye_en.interface));  // their declarations differ
  // Comparing data() compares addresses, not text: a second copy with equal characters would fail
  // here.
  EXPECT_EQ(hello_en.internal_id.data(), hello_fr.internal_id.data());
  EXPECT_EQ(hello_en.definition->owner.data(), bye_en.definition->owner.data());
  // Both messages sit in the one en catalog, so the path selected for hello and the path where bye
  // is defined must be the same buffer.
  EXPECT_EQ(hello_en.selected_path.data(), bye_en.definition->definition_path.data());
  // Records that the loop met a map of hello; without it, a result with no matching map would pass
  // with nothing checked.
  bool mapped = false;
  for (const SourceMapEntry& map : result.source_maps) {
    if (map.internal_id == hello_en.internal_id) {
      EXPECT_EQ(map.internal_id.data(), hello_en.internal_id.data());
      mapped = true;
    }
  }
  EXPECT_TRUE(mapped);
}

// Packages without exports own every id of their source catalogs that no
// package before them owns, whatever order the ids come in.
TEST(EndToEndCompile, ImplicitOwnersKeepTheFirstPackage) {
  // The two catalogs sit in different layers, a and b. In one layer, with equal locale and
  // precedence, the two hello messages would be rejected as a duplicate layer output before
  // ownership could be looked at.
  CompileRequest r = request({"en"}, {package("a", "en"), package("b", "en")},
                             {catalog("a/en.ftl", "a", "en", "m = A\nhello = A\n", "a"),
                              catalog("b/en.ftl", "b", "en", "c = B\nhello = B\nz = B\n", "b")});
  CompilerCache cache;
  auto compiled = compile_checked(cache, r);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const LocaleManifest& en = compiled.value().manifest.at("en");
  // Only hello is contested and stays with a, the package listed first. The others have one
  // definer each, and their sorted order c, hello, m, z switches between the packages.
  for (const auto& [id, owner] :
       {std::pair{"c", "b"}, std::pair{"hello", "a"}, std::pair{"m", "a"}, std::pair{"z", "b"}}) {
    EXPECT_EQ(en.at(id).definition->owner, owner) << id;
  }
}

TEST(EndToEndCompile, ReferencesTermsAndLateFormatChecks) {
  const std::string en =
      "# @param {int} $n\ncount = { $n ->\n    [0] none\n   *[other] { NUMBER($n, profile: \"plain\") } of { -brand }\n}\n"
      "see = See { count }\n-brand = Velto\n";
  CompileRequest r = request({"en"}, {package("app", "en")}, {catalog("app/en.ftl", "app", "en", en)});
  // A default profile is enough, because the compile needs the name "plain" to be known; removing
  // it further down brings the error.
  r.formats.number["plain"] = NumberProfile{};
  CompilerCache cache;
  auto compiled = compile_checked(cache, r);
  ASSERT_TRUE(compiled.ok()) << compiled.error().code << " " << compiled.error().message;
  const CheckedCatalog catalog = origin(r.catalogs[0]);
  const std::string count_id = output_internal_id("en", OutputKey{"count", std::nullopt}, catalog);
  const std::string term_id = private_term_id("en", "brand", catalog);
  const std::string& text = compiled.value().artifacts.at("en");
  // A reference to a message is rewritten to that message's internal id, so the artifact no longer
  // holds the authored name count here.
  EXPECT_NE(text.find(" = See { " + count_id + " }\n"), std::string::npos) << text;
  EXPECT_NE(text.find(term_id + " = Velto\n"), std::string::npos) << text;
  // the term's line once, its reference's map under the first output
  std::size_t term_maps = 0;
  for (const SourceMapEntry& map : compiled.value().source_maps) {
    if (map.kind == "private-term") {
      ++term_maps;
      // The term is referenced from one branch of count, and the map is listed under that output,
      // not under the term itself.
      EXPECT_EQ(map.output, "count");
    }
  }
  EXPECT_EQ(term_maps, 1u);

  // an unknown profile is reported only after every output is lowered: a
  // lowering error of a later output wins
  CompileRequest unknown = r;
  unknown.formats.number.clear();
  EXPECT_EQ(compile_error(unknown).code, "I18N_FORMAT_PROFILE_UNKNOWN");
  // Now count still names the missing profile "plain", while zzz after it fails in lowering. The
  // expected code is the one of zzz, which shows that the lookup waits for the whole pass.
  unknown.catalogs[0].source += "# @param {int} $n\nzzz = { NUMBER($n, profile: \"bad name\") }\n";
  EXPECT_EQ(compile_error(unknown).code, "I18N_FORMAT_PROFILE");
}

}  // namespace
}  // namespace velto::i18n
