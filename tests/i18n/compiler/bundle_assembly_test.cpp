// Assembly of bundle texts and source maps from hand-made selections: one
// line per internal id, collisions, resolution from recorded line offsets,
// the late format checks, and the round trip of every text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "artifact_round_trip.h"
#include "i18n/compiler/bundle_assembly.h"
#include "i18n/compiler/internal_ids.h"
#include "lowering_fixture.h"

namespace velto::i18n {
namespace {

using testing::LoweringGraph;

// A one-package graph; every message of catalog 0 is public.
struct AssemblyGraph : LoweringGraph {
  explicit AssemblyGraph(std::string locale = "en") : LoweringGraph(std::move(locale)) {}

  void publish(const std::vector<std::string>& ids) {
    graph.packages.emplace("app", PackageSpec{"app", graph.catalogs[0].locale, ids});
    for (const std::string& id : ids) graph.owners.emplace(id, "app");
    index_definitions(graph);
  }

  CandidateSelection select(std::string locale, std::map<OutputKey, std::size_t> definitions,
                            std::set<std::pair<std::size_t, std::string>> terms = {}) const {
    CandidateSelection selection{std::move(locale), {}, std::move(terms)};
    for (const auto& [key, index] : definitions) selection.definitions.emplace(key, index);
    return selection;
  }

  BundleAssembly::ContractOf contracts() const {
    return [this](const OutputKey&) -> I18nResult<ParameterContract> { return contract; };
  }
};

FormatRegistrySpec registry_with(std::string number_profile) {
  FormatRegistrySpec spec;
  spec.number[std::move(number_profile)] = NumberProfile{};
  return spec;
}

OutputKey key(std::string id) { return OutputKey{std::move(id), std::nullopt}; }

// The owner of a message id comes from the definitions index where the id
// was public when indexed, else from the owners themselves: an exported id
// defined nowhere, or one made public after indexing, is still found.
TEST(CatalogGraph, OwnerOfAMessageId) {
  AssemblyGraph g;
  g.add("app/en.ftl", "a = A\nb = B\n");
  g.graph.owners.emplace("exported", "app");
  g.publish({"a"});
  g.graph.owners.emplace("b", "late");
  struct Case {
    const char* id;
    const char* owner;  // nullptr: not public
  };
  for (const Case& c : {Case{"a", "app"}, Case{"exported", "app"}, Case{"b", "late"}, Case{"c", nullptr}}) {
    const std::string* owner = g.graph.owner_of(c.id);
    if (c.owner == nullptr) {
      EXPECT_EQ(owner, nullptr) << c.id;
    } else {
      ASSERT_NE(owner, nullptr) << c.id;
      EXPECT_EQ(*owner, c.owner) << c.id;
    }
  }
}

TEST(BundleAssembly, FallbackLocalesShareTheBundleLines) {
  AssemblyGraph g("fr");
  g.contract = {{"user", "str"}};
  g.add("app/fr.ftl", "hello = Salut { $user } de { -brand }\n-brand = Velto\nbye = Adieu\n");
  g.publish({"bye", "hello"});
  BundleAssembly assembly(g.graph);
  const CandidateSelection hello = g.select("fr", {{key("hello"), 0}}, {{0, "brand"}});
  const CandidateSelection bye = g.select("fr", {{key("bye"), 0}});
  std::vector<ManifestEntry> entries;
  for (int active = 0; active < 2; ++active) {  // fr, then fr-CA served by fr
    for (const auto* selection : {&bye, &hello}) {
      const OutputKey& output = selection->definitions.begin()->first;
      auto entry = assembly.add_output(output, *selection, {}, g.contract, g.contracts());
      ASSERT_TRUE(entry.ok()) << entry.error().message;
      entries.push_back(entry.value());
    }
  }
  EXPECT_EQ(entries[0], entries[2]);
  EXPECT_EQ(entries[1], entries[3]);
  EXPECT_EQ(entries[1].bundle_locale, "fr");
  EXPECT_EQ(entries[1].internal_id, output_internal_id("fr", key("hello"), g.graph.catalogs[0]));
  EXPECT_EQ(entries[1].definition->owner, "app");
  EXPECT_EQ(entries[1].definition->definition_start, 0u);
  EXPECT_EQ(entries[1].definition->definition_end, 5u);
  EXPECT_EQ(entries[1].selected_path, "app/fr.ftl");

  CompileResult result;
  ASSERT_FALSE(assembly.finish(registry_with("plain"), result).has_value());
  ASSERT_EQ(result.artifacts.size(), 1u);
  const std::string& text = result.artifacts.at("fr");
  const std::string hello_id = entries[1].internal_id.str();
  const std::string bye_id = entries[0].internal_id.str();
  const std::string term_id = private_term_id("fr", "brand", g.graph.catalogs[0]);
  std::map<std::string, std::string> lines{
      {hello_id, hello_id + " = Salut { VELTO_TEXT($user) } de { " + term_id + " }\n"},
      {bye_id, bye_id + " = Adieu\n"},
      {term_id, term_id + " = Velto\n"}};
  std::string joined;
  for (const auto& [id, line] : lines) joined += line;
  EXPECT_EQ(text, joined);
  testing::expect_artifact_round_trip(text, {{hello_id, "Salut \x01 de \x01"}, {bye_id, "Adieu"}, {term_id, "Velto"}});
  // Two operations, each once although hello was assembled twice.
  ASSERT_EQ(result.source_maps.size(), 2u);
  const SourceMapEntry& scalar = result.source_maps[0].kind == "scalar" ? result.source_maps[0] : result.source_maps[1];
  EXPECT_EQ(text.substr(scalar.generated_start, scalar.generated_end - scalar.generated_start), "VELTO_TEXT($user)");
  EXPECT_EQ(scalar.authored_start, 16u);
  EXPECT_EQ(scalar.authored_column, 17u);
}

// A message whose text holds another entry's id followed by " = " must not
// move that entry's source map: offsets come from the join, not a search.
TEST(BundleAssembly, SourceMapsAreAnchoredAtTheirOwnLine) {
  AssemblyGraph g;
  g.contract = {{"user", "str"}};
  // find two names whose ids order the decoy first
  CheckedCatalog probe;
  probe.package = "app";
  probe.layer = "base";
  probe.path = "app/en.ftl";
  std::string decoy = "a0";
  std::string target = "b0";
  for (int i = 0; output_internal_id("en", key(decoy), probe) > output_internal_id("en", key(target), probe); ++i) {
    target = "b" + std::to_string(i + 1);
  }
  const std::string target_id = output_internal_id("en", key(target), probe);
  g.add("app/en.ftl", decoy + " = " + target_id + " = fake\n" + target + " = Hi { $user }\n");
  g.publish({decoy, target});
  BundleAssembly assembly(g.graph);
  for (const std::string& id : {decoy, target}) {
    auto entry = assembly.add_output(key(id), g.select("en", {{key(id), 0}}), {}, g.contract, g.contracts());
    ASSERT_TRUE(entry.ok()) << entry.error().message;
  }
  CompileResult result;
  ASSERT_FALSE(assembly.finish(registry_with("plain"), result).has_value());
  const std::string& text = result.artifacts.at("en");
  ASSERT_EQ(result.source_maps.size(), 1u);
  const SourceMapEntry& map = result.source_maps[0];
  EXPECT_EQ(text.substr(map.generated_start, map.generated_end - map.generated_start), "VELTO_TEXT($user)");
  EXPECT_EQ(map.generated_line, 2u);
  EXPECT_EQ(map.generated_column, 26u + 3u + 6u);
}

TEST(BundleAssembly, FormatChecksComeAfterEveryOutputIsLowered) {
  struct Case {
    std::string pattern;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"{ DATETIME($when, profile: \"plain\") }", "I18N_FORMAT_UNRATIFIED",
       "DATETIME in Fluent messages is not available until time-zone conversion and browser parity are checked"},
      {"{ NUMBER($count, profile: \"pct\") }", "I18N_FORMAT_PROFILE_UNKNOWN", "unknown number format profile \"pct\""},
  };
  for (const Case& c : cases) {
    AssemblyGraph g;
    g.contract = {{"count", "int"}, {"when", "datetime"}};
    g.add("app/en.ftl", "a = " + c.pattern + "\nb = { NUMBER($count, profile: \"plain\") }\n");
    g.publish({"a", "b"});
    BundleAssembly assembly(g.graph);
    for (const char* id : {"a", "b"}) {
      auto entry = assembly.add_output(key(id), g.select("en", {{key(id), 0}}), {}, g.contract, g.contracts());
      ASSERT_TRUE(entry.ok()) << c.pattern;
    }
    FormatRegistrySpec registry = registry_with("plain");
    registry.percent["pct"] = PercentProfile{};
    CompileResult result;
    const auto error = assembly.finish(registry, result);
    ASSERT_TRUE(error.has_value()) << c.pattern;
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->message, c.message);
    EXPECT_FALSE(error->path.has_value());
  }
}

TEST(BundleAssembly, DifferentLinesUnderOneIdCollide) {
  AssemblyGraph g;
  g.add("app/en.ftl", "m = one\n-t = x\n");
  g.add("app/en.ftl", "m = two\n-t = y\n");  // same origin fields, other text
  g.publish({"m"});
  struct Case {
    bool term;
    std::string message;
  };
  for (const Case& c : {Case{false, "internal ID "}, Case{true, "internal term ID "}}) {
    BundleAssembly assembly(g.graph);
    CandidateSelection first = g.select("en", {{key("m"), 0}});
    CandidateSelection second = g.select("en", {{key("m"), c.term ? 0u : 1u}});
    if (c.term) {
      first.private_terms = {{0, "t"}};
      second.private_terms = {{1, "t"}};
    }
    ASSERT_TRUE(assembly.add_output(key("m"), first, {}, {}, g.contracts()).ok());
    auto clash = assembly.add_output(key("m"), second, {}, {}, g.contracts());
    ASSERT_FALSE(clash.ok());
    EXPECT_EQ(clash.error().code, "I18N_INTERNAL_ID_COLLISION");
    const std::string id = c.term ? private_term_id("en", "t", g.graph.catalogs[0])
                                  : output_internal_id("en", key("m"), g.graph.catalogs[0]);
    EXPECT_EQ(clash.error().message,
              c.message + id + (c.term ? " identifies different terms" : " identifies different messages"));
  }
}

TEST(BundleAssembly, GeneratedColumnsCountCharacters) {
  AssemblyGraph g;
  g.contract = {{"user", "str"}};
  g.add("app/en.ftl", "m = ééab{ $user }\n");
  g.publish({"m"});
  BundleAssembly assembly(g.graph);
  ASSERT_TRUE(assembly.add_output(key("m"), g.select("en", {{key("m"), 0}}), {}, g.contract, g.contracts()).ok());
  CompileResult result;
  ASSERT_FALSE(assembly.finish(registry_with("plain"), result).has_value());
  ASSERT_EQ(result.source_maps.size(), 1u);
  const SourceMapEntry& map = result.source_maps[0];
  // "velto-…(26) = ééab{ " : 26 + 3 + 4 characters + 2 before the operation
  EXPECT_EQ(map.generated_column, 26u + 3u + 4u + 2u + 1u);
  EXPECT_EQ(map.generated_start, 26u + 3u + 6u + 2u);
  EXPECT_EQ(map.authored_column, 4u + 4u + 2u + 1u);
}

// Lines are joined in byte order of their ids, which share long prefixes
// and differ anywhere: in the first sixteen bytes, past them, in length
// alone, or in bytes above 0x7F; each line's offset is where it landed.
TEST(BundleJoin, LinesComeInByteOrderOfTheirIds) {
  const std::vector<std::string> ids = {"velto-term-0123456789abcdef0123",
                                        "velto-0123456789abcdef01234",
                                        "velto-0123456789abcdef01233",
                                        "velto-0123456789",
                                        "velto-0123456789abcdef",
                                        "velto-0123456789abcdeg",
                                        "velto-\xc3\xa9",
                                        "velto-",
                                        "velto-0123456789abcdef0123456789a",
                                        "velto-0123456789abcdef0123456789",
                                        "a",
                                        "velto-term-0123456789abcdef0122"};
  BundleLineMap lines;
  for (const std::string& id : ids) lines[id].text = "x";
  BundleJoin join(lines);
  join.sort();
  const std::string joined = join.text();
  std::vector<std::string> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  std::string expected;
  for (const std::string& id : sorted) {
    EXPECT_EQ(lines.at(id).offset, expected.size()) << id;
    EXPECT_TRUE(lines.at(id).text.empty()) << id;  // released once copied
    expected += id + " = x\n";
  }
  EXPECT_EQ(joined, expected);
}

// A record repeats only one of its own line: within one collection, and,
// once a line is collected again, any earlier one; the first one stays.
TEST(PendingSourceMaps, RepeatedRecordsOfALineAreDroppedFirstKept) {
  CheckedCatalog catalog;
  catalog.path = "app/en.ftl";
  BundleLines lines;
  auto& bundle = *lines.try_emplace("en").first;
  const auto& a = *bundle.second.try_emplace("velto-a").first;
  const auto& b = *bundle.second.try_emplace("velto-b").first;
  const auto& c = *bundle.second.try_emplace("velto-c").first;
  const auto op = [](std::uint64_t start, std::string kind = "scalar") {
    return GeneratedOperation{std::move(kind), std::nullopt, start, start + 1, start, start + 1};
  };
  // Many operations in one pattern, one of them given twice.
  LoweredPattern many;
  for (std::uint64_t i = 0; i < 40; ++i) many.operations.push_back(op(i));
  many.operations.push_back(op(3));
  many.operations.push_back(op(3, "slot"));
  LoweredPattern few{"", {op(1), op(1), op(2)}};

  PendingSourceMaps pending;
  pending.collect(few, "first", bundle, a, catalog);
  EXPECT_EQ(pending.entries().size(), 2u);
  pending.collect(few, "second", bundle, b, catalog);  // another line: nothing repeats
  EXPECT_EQ(pending.entries().size(), 4u);
  pending.collect(few, "third", bundle, a, catalog);  // the same line again: all repeat
  ASSERT_EQ(pending.entries().size(), 4u);
  EXPECT_EQ(*pending.entries()[0].output, "first");
  pending.collect(many, "many", bundle, a, catalog);  // 1 and 2 were there; 3 is given twice
  EXPECT_EQ(pending.entries().size(), 4u + 38u + 1u);

  PendingSourceMaps fresh;
  fresh.collect(many, "many", bundle, c, catalog);
  EXPECT_EQ(fresh.entries().size(), 41u);
  EXPECT_EQ(fresh.entries().back().kind(), "slot");
}

// Records share their origin (bundle locale, authored catalog, kind): each
// keeps its own however collections of different bundles and catalogs
// interleave, and the same kind of one place is one origin.
TEST(PendingSourceMaps, RecordsKeepTheirOwnLocaleCatalogAndKind) {
  CheckedCatalog en_catalog, de_catalog;
  en_catalog.path = "app/en.ftl";
  de_catalog.path = "app/de.ftl";
  BundleLines lines;
  auto& en = *lines.try_emplace("en").first;
  auto& de = *lines.try_emplace("de").first;
  const auto op = [](std::uint64_t start, std::string kind) {
    return GeneratedOperation{std::move(kind), std::nullopt, start, start + 1, start, start + 1};
  };
  const LoweredPattern lowered{"", {op(1, "scalar"), op(2, "number"), op(3, "scalar")}};
  struct Case {
    BundleLines::value_type* bundle;
    const char* id;
    const CheckedCatalog* catalog;
  };
  const std::vector<Case> cases = {{&en, "velto-a", &en_catalog},
                                   {&de, "velto-b", &de_catalog},
                                   {&de, "velto-c", &en_catalog},
                                   {&en, "velto-d", &en_catalog},
                                   {&en, "velto-e", &de_catalog}};
  PendingSourceMaps pending;
  for (const Case& c : cases) {
    const auto& line = *c.bundle->second.try_emplace(c.id).first;
    pending.collect(lowered, c.id, *c.bundle, line, *c.catalog);
  }
  ASSERT_EQ(pending.entries().size(), cases.size() * 3);
  for (std::size_t i = 0; i < pending.entries().size(); ++i) {
    const PendingSourceMapEntry& record = pending.entries()[i];
    const Case& c = cases[i / 3];
    EXPECT_EQ(record.generated_locale(), c.bundle->first) << i;
    EXPECT_EQ(&record.authored(), c.catalog) << i;
    EXPECT_EQ(record.kind(), i % 3 == 1 ? "number" : "scalar") << i;
    EXPECT_EQ(*record.output, c.id) << i;
    EXPECT_EQ(record.line->first, c.id) << i;
    EXPECT_EQ(record.authored_start, i % 3 + 1) << i;
  }
  // en/en.ftl met twice: its scalar records share one origin.
  EXPECT_EQ(pending.entries()[0].origin, pending.entries()[2].origin);
  EXPECT_EQ(pending.entries()[0].origin, pending.entries()[9].origin);
  EXPECT_NE(pending.entries()[0].origin, pending.entries()[12].origin);
}

}  // namespace
}  // namespace velto::i18n
