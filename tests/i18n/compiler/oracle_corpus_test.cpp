// The compiled text of the oracle corpus, compared with the committed
// golden that tests/i18n/compiler/test_compiled_oracle.py formats with the
// reference Fluent runtime next to the authored catalog. Set
// VELTO_UPDATE_GOLDEN=1 to write the golden again after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "artifact_round_trip.h"
#include "i18n/compiler/bundle_assembly.h"
#include "i18n/compiler/internal_ids.h"
#include "lowering_fixture.h"

namespace velto::i18n {
namespace {

// A file that cannot be opened reads as an empty string. A missing corpus is then caught by the
// check that messages exist, and a missing golden shows up as a mismatch. Binary mode keeps line
// endings byte for byte.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(CompiledOracleCorpus, MatchesTheGolden) {
  const char* source_dir = std::getenv("VELTO_SOURCE_DIR");  // set by ctest
  if (!source_dir) GTEST_SKIP() << "VELTO_SOURCE_DIR is not set";
  const std::string dir = std::string(source_dir) + "/tests/i18n/compiler/oracle/";

  testing::LoweringGraph g;
  // The types are given by hand, as nothing in this test infers them. A new variable in the corpus
  // needs its entry here.
  g.contract = {{"amount", "Decimal"}, {"count", "int"}, {"tone", "str"}, {"user", "str"}};
  g.add("app/en.ftl", read_file(dir + "corpus.ftl"));
  // This reference points into the graph's vector of catalogs, so no further catalog may be added
  // while it is in use.
  const CheckedCatalog& catalog = g.graph.catalogs[0];
  ASSERT_FALSE(catalog.parsed->messages.empty());
  g.graph.packages.emplace("app", PackageSpec{"app", "en", {}});
  // Every output of the catalog, each with the whole catalog selected.
  std::vector<OutputKey> outputs;
  // A message with a value and one attribute gives two outputs; one without a value gives only its
  // attributes.
  for (const auto& [id, message] : catalog.parsed->messages) {
    g.graph.owners.emplace(id, "app");
    if (message.value) outputs.push_back(OutputKey{id, std::nullopt});
    for (const fluent::Attribute& attribute : message.attributes) {
      outputs.push_back(OutputKey{id, std::string(attribute.id.name.text())});
    }
  }
  index_definitions(g.graph);
  // The 0 is the index of the only catalog, as add returned it.
  for (const OutputKey& output : outputs) g.selection.definitions.emplace(output, 0);
  for (const auto& [id, term] : catalog.parsed->terms) g.selection.private_terms.emplace(0, id);

  BundleAssembly assembly(g.graph);
  std::string ids;
  std::map<std::string, std::string> expected;
  for (const OutputKey& output : outputs) {
    // The callback answers with the same contract for whichever output it is asked about, in place
    // of one inferred per message.
    auto entry = assembly.add_output(output, g.selection, {}, g.contract,
                                     [&](const OutputKey&) -> I18nResult<ParameterContract> { return g.contract; });
    ASSERT_TRUE(entry.ok()) << output_name(output) << ": " << entry.error().message;
    ids += output_name(output) + " " + entry.value().internal_id + "\n";
    const fluent::Message& message = catalog.parsed->messages.at(output.message_id);
    const fluent::Pattern* pattern = &*message.value;
    if (output.attribute) pattern = &message.attributes.front().value;
    expected.emplace(entry.value().internal_id, testing::flatten_pattern(*pattern));
  }
  // Terms are not added as outputs, so their ids are computed directly. Without these entries the
  // expected map would lack the text of the terms.
  for (const auto& [id, term] : catalog.parsed->terms) {
    expected.emplace(private_term_id("en", id, catalog), testing::flatten_pattern(term.value));
  }
  FormatRegistrySpec registry;
  registry.number["plain"] = NumberProfile{};
  CompileResult result;
  // finish returns an optional error, so an empty result means success.
  ASSERT_FALSE(assembly.finish(registry, result).has_value());
  const std::string& artifact = result.artifacts.at("en");
  testing::expect_artifact_round_trip(artifact, expected);

  // Being set is enough, even to an empty value or 0. The files are written before the comparisons
  // below, which then read back what was just written. The round trip above does not stop the
  // test, so its failures must be looked at before a new golden is kept.
  if (std::getenv("VELTO_UPDATE_GOLDEN")) {
    write_file(dir + "artifact.ftl", artifact);
    write_file(dir + "ids.txt", ids);
  }
  EXPECT_EQ(artifact, read_file(dir + "artifact.ftl"));
  EXPECT_EQ(ids, read_file(dir + "ids.txt"));
}

}  // namespace
}  // namespace velto::i18n
