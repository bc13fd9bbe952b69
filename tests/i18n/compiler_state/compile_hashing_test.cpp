// How many bytes the compiler's methods hash: each digest's input once, and
// no digest that nobody reads. The counts are differences between calls, so
// they hold whatever the internal ids and the revision input take.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "crypto/sha256.h"
#include "i18n/artifact/artifact_revision.h"
#include "i18n/artifact/link_unit.h"
#include "i18n/artifact/link_unit_reader.h"
#include "i18n/catalog/source_analysis.h"
#include "i18n/compiler_state/compiler_state.h"
#include "json/error.h"
#include "json/writer.h"

namespace velto::i18n {
namespace {

constexpr std::string_view kEnSource =
    "# @param {str} $who\nitems = Items of { $who }\n    .title = Cart\n-brand = Shop\nhello = Hi from { -brand }\n"
    "# end\n";
constexpr std::string_view kDeSource = "items = Artikel von { $who }\n    .title = Korb\n";

// kEnSource with its last comment changed, and nothing else: same length,
// same entries at the same places.
std::string edited_en_source() {
  std::string edited(kEnSource);
  edited.replace(edited.rfind("end"), 3, "END");
  return edited;
}

std::string request(std::string_view en_source) {
  const auto quoted = [](std::string_view text) {
    json::Writer writer;
    writer.string(text);
    return writer.take();
  };
  return R"({"schema_version":1,"active_locales":["en","de"],"fallbacks":{"de":["en"]},
 "packages":[{"name":"shop","source_locale":"en","exports":[]}],"catalogs":[
  {"path":"shop/en.ftl","package":"shop","layer":"base","precedence":0,"locale":"en","source":)" +
         quoted(en_source) + R"(},
  {"path":"shop/de.ftl","package":"shop","layer":"base","precedence":0,"locale":"de","source":)" +
         quoted(kDeSource) + R"(}],"formats":{}})";
}

// Succeeds, or fails the test with the error.
template <class T>
void expect_ok(const I18nResult<T>& result) {
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().code + " " + result.error().message);
}

// The bytes `call` hashes.
template <class Call>
std::uint64_t hashed_by(Call&& call) {
  const std::uint64_t before = crypto::sha256_bytes_hashed();
  call();
  return crypto::sha256_bytes_hashed() - before;
}

TEST(CompileHashing, ACatalogSourceIsHashedOnlyWhenItIsChecked) {
  const std::string first = request(kEnSource);
  const std::string edited = request(edited_en_source());
  CompilerState state;
  const auto compile = [&](const std::string& text) {
    return hashed_by([&] { expect_ok(compile_catalog_loaded(state, text, wait_in_place)); });
  };
  const std::uint64_t cold = compile(first);
  const std::uint64_t warm = compile(first);
  const std::uint64_t one_edited = compile(edited);
  // Cold: every source once, by its check; warm: none, the cached parses are
  // compared by their text; one edited: that one, once.
  EXPECT_EQ(cold - warm, kEnSource.size() + kDeSource.size());
  EXPECT_EQ(one_edited - warm, kEnSource.size());
  EXPECT_GT(warm, 0u);  // the revision and the internal ids
  // The load takes the registry's revision from the compile that made it.
  EXPECT_EQ(hashed_by([&] { expect_ok(compile_catalog_result(state, edited, wait_in_place)); }), warm);
}

TEST(CompileHashing, ALinkUnitHashesNoRevisionOfTheCompileItRuns) {
  const std::string text = request(kEnSource);
  CompilerState state;
  std::string unit;
  const std::uint64_t cold = hashed_by([&] {
    auto made = compile_link_unit_text(state, text, wait_in_place);
    expect_ok(made);
    if (!made.ok()) return;
    unit = std::move(made.value());
  });
  const std::uint64_t warm = hashed_by([&] { expect_ok(compile_link_unit_text(state, text, wait_in_place)); });
  // The sources once, by their checks; the parses are taken from the cache
  // as they are.
  EXPECT_EQ(cold - warm, kEnSource.size() + kDeSource.size());

  LinkUnit read;
  json::ReadError error;
  ASSERT_TRUE(read_link_unit(unit, read, error)) << error.text();
  const auto unit_input = link_unit_revision_input(read.packages, read.catalogs);
  ASSERT_TRUE(unit_input.ok());
  std::uint64_t compile_input = 0;
  const std::uint64_t revised = hashed_by([&] {
    auto result = compile_catalog_result(state, text, wait_in_place);
    expect_ok(result);
    if (!result.ok()) return;
    const CompileResult& r = result.value();
    compile_input = artifact_revision_input(r.compiler_version, r.artifacts, r.manifest, r.source_maps, r.diagnostics,
                                            r.formats, r.formats_revision)
                        .size();
  });
  // Both run the same compile (its internal ids, its registry revision);
  // the unit then hashes its own revision input, not the compile's.
  EXPECT_EQ(warm - unit_input.value().size(), revised - compile_input);
}

TEST(CompileHashing, SourceAnalysisHashesNothing) {
  EXPECT_EQ(hashed_by([] { expect_ok(analyze_catalog_source("shop/en.ftl", kEnSource)); }), 0u);
}

}  // namespace
}  // namespace velto::i18n
