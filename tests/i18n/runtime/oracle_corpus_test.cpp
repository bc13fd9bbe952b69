// The runtime against golden texts from the Python fluent.runtime package
// (tests/i18n/runtime/oracle: corpus.ftl, cases.json, expected.json and the
// script that wrote them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fluent/parser.h"
#include "i18n/registry/registry_validation.h"
#include "i18n/runtime/runtime_bundle.h"
#include "json/records.h"

namespace velto::i18n::runtime {
namespace {

// A path that cannot be opened yields an empty string, not an error. The test below notices it all
// the same: an empty case list fails the size check, and an empty corpus has no message to find.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct OracleCase {
  std::string id;
  std::map<std::string, std::string> args;
  std::string text;
};

std::vector<OracleCase> read_cases(std::string_view document) {
  constexpr json::Field kFields[] = {{"id", true}, {"args", true}, {"text", true}};
  std::vector<OracleCase> out;
  json::Reader r(document);
  json::SeqReader seq(r);
  bool ok = seq.begin();
  while (ok && seq.next()) {
    OracleCase c;
    // The callback gets a field's position in kFields, so 0 is id, 2 is text and what falls
    // through is args. Reordering kFields means changing these numbers too.
    ok = json::read_record(r, "OracleCase", kFields, [&](std::size_t f) {
      if (f == 0) return r.read_string(c.id);
      if (f == 2) return r.read_string(c.text);
      json::MapReader map(r);
      if (!map.begin()) return false;
      for (std::string key; map.next(key);) {
        if (!r.read_string(c.args[key])) return false;
      }
      return map.finish();
    });
    // A case that failed to read is still added, but ok is then false and ends the loop.
    out.push_back(std::move(c));
  }
  // An EXPECT, because an ASSERT cannot be used in a function that returns a value. The checks
  // short-circuit, so the closing steps run only when each case was read.
  EXPECT_TRUE(ok && seq.finish() && r.finish_document()) << r.error().text();
  return out;
}

TEST(OracleCorpus, MatchesTheReferenceRuntime) {
  const char* source_dir = std::getenv("VELTO_SOURCE_DIR");  // set by ctest
  if (!source_dir) GTEST_SKIP() << "VELTO_SOURCE_DIR is not set";
  const std::string dir = std::string(source_dir) + "/tests/i18n/runtime/oracle/";
  const std::string ftl = read_file(dir + "corpus.ftl");
  const std::vector<OracleCase> cases = read_cases(read_file(dir + "expected.json"));
  // Without this floor an empty list would skip the loop below and the test would pass with
  // nothing compared.
  ASSERT_GT(cases.size(), 40u);

  FormatRegistrySpec spec;
  spec.number["plain"] = NumberProfile{};
  const ValidatedRegistry formats = std::move(validate_format_registry(std::move(spec)).value());
  fluent::FluentBundle bundle("en");
  // Isolation would put U+2068 and U+2069 around placeables, and the texts are compared byte for
  // byte.
  bundle.set_use_isolating(false);
  ASSERT_FALSE(build_runtime_bundles(bundle, *locale::parse_locale_id("en").locale, formats).has_value());
  fluent::ParseResult parsed = fluent::parse_ftl_source(fluent::new_shared_source(ftl));
  ASSERT_TRUE(parsed.errors.empty());
  ASSERT_TRUE(bundle.add_resource(std::make_shared<const fluent::Resource>(std::move(parsed.resource))).empty());

  for (const OracleCase& c : cases) {
    std::vector<fluent::FluentArgument> args;
    // Argument values go in as strings, even those that look like numbers, since the case file
    // carries them as JSON strings.
    for (const auto& [name, value] : c.args) args.push_back({name, fluent::FluentValue::string(value)});
    const fluent::Message* message = bundle.get_message(c.id);
    ASSERT_NE(message, nullptr) << c.id;
    // A fresh list for each case, so that an error is reported under the id that caused it.
    std::vector<std::string> errors;
    EXPECT_EQ(bundle.format_pattern(*message->value, args, errors), c.text) << c.id;
    EXPECT_TRUE(errors.empty()) << c.id << ": " << fluent::describe_error_list(errors);
  }
}

}  // namespace
}  // namespace velto::i18n::runtime
