// compile_link_unit: the unit it writes from authored catalogs, and the
// requests it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "i18n/artifact/link_unit.h"
#include "link_unit_fixture.h"

namespace velto::i18n {
namespace {

using namespace testing;

// The unit's text must depend on the request alone. The reference text comes from a cold cache,
// and each find below looks for an exact run of JSON, so field order and spacing are part of what
// is checked.
TEST(LinkUnit, WrittenUnitIsStableAndCarriesEveryCatalogField) {
  CompileRequest r =
      request({"en"}, {package("lib", "en"), package("empty", "en")},
              {catalog("lib/en.ftl", "lib", "en", "hello = Hi { $name }\n", "base", 0, MissingParamPolicy::Warning)});
  const std::string unit = must_compile_unit(r);
  // A warm cache gives the same bytes.
  CompilerCache cache;
  // The first call fills the cache and the second finds the parse already there, so the next
  // comparison covers the path that skips parsing.
  ASSERT_TRUE(compile_link_unit(cache, r).ok());
  EXPECT_EQ(compile_link_unit(cache, r).value(), unit);
  // A package without catalogs is still listed, with an empty export list.
  EXPECT_NE(unit.find(R"({"name":"empty","source_locale":"en","exports":[]})"), std::string::npos);
  EXPECT_NE(unit.find(R"("missing_param_type":"warning","parsed":{"digest":")" +
                      crypto::sha256_hex("hello = Hi { $name }\n")),
            std::string::npos);
  // The source line is 20 bytes, 11 for "hello = Hi " and 9 for "{ $name }". The layout holds 20
  // spaces and the line break, so positions can be worked out without the text. In the raw string
  // \n is the JSON escape, not a newline.
  EXPECT_NE(unit.find(R"("diagnostic_layout":"                    \n")"), std::string::npos);
}

TEST(LinkUnit, CompileLinkUnitRefusals) {
  CompileRequest nested = lib_request("hello = Hi\n");
  // The refusal names the nesting, not the content of the inner unit, which is only "{}".
  nested.link_units.push_back({"{}", "x", 0});
  CompilerCache cache;
  I18nResult<std::string> refused = compile_link_unit(cache, nested);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "I18N_LINK_UNIT_NESTED");
  EXPECT_EQ(refused.error().message, "a package link unit must be compiled directly from authored catalogs");

  // Base and override layers would become one layer once linked.
  CompileRequest layers = lib_request("hello = Hi\n");
  // Same package, locale and message in a second layer. Precedence 5 over 0 does not settle it
  // here: the unit is refused, and the message names both files.
  layers.catalogs.push_back(catalog("lib/en-override.ftl", "lib", "en", "hello = Hey\n", "override", 5));
  refused = compile_link_unit(cache, layers);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "I18N_LINK_UNIT_LAYER");
  EXPECT_NE(
      refused.error().message.find(
          R"(message "hello" in locale en is defined by both "lib/en.ftl" (layer "base", precedence 0) and "lib/en-override.ftl")"),
      std::string::npos)
      << refused.error().message;
  EXPECT_EQ(refused.error().related.size(), 1u);

  // The cache holds nothing for a spec, or another source's parse.
  std::vector<CatalogSpec> specs = {catalog("a.ftl", "lib", "en", "a = b\n")};
  CompilerCache empty;
  // With an empty cache the lookup itself misses, and the error names the catalog's path.
  EXPECT_EQ(collect_link_catalogs(specs, empty).error().message, R"(checked catalog "a.ftl" was not retained)");
  CompilerCache other;
  // Here the key of "a = b" leads to the parse of "c = d". The lookup succeeds, so the refusal
  // shows that the parse is also compared with the spec's source.
  other.emplace(catalog_cache_key(specs[0]),
                std::make_shared<const ParsedCatalog>(check_catalog_source("a.ftl", "c = d\n").value()));
  EXPECT_EQ(collect_link_catalogs(specs, other).error().code, "I18N_LINK_UNIT_CACHE");
}

// Each level adds one select expression inside the default variant of the one before. Depth 2
// gives "deep = { $n ->\n *[other] { $n ->\n *[other] end\n}\n}\n" after the @param line.
std::string nested_selects(int depth) {
  std::string source = "# @param {int} $n\ndeep = ";
  for (int i = 0; i < depth; ++i) source += "{ $n ->\n *[other] ";
  source += "end";
  for (int i = 0; i < depth; ++i) source += "\n}";
  return source + "\n";
}

TEST(LinkUnit, NothingIsWrittenThatCannotBeReadBack) {
  int deepest_written = 0;
  // The depths straddle the JSON nesting limit. Whatever is written must link again, and whatever
  // is refused must say that it nests too deep.
  for (int depth = 17; depth <= 22; ++depth) {
    CompilerCache cache;
    I18nResult<std::string> unit = compile_link_unit(
        cache, request({"en"}, {package("lib", "en")}, {catalog("lib/en.ftl", "lib", "en", nested_selects(depth))}));
    if (!unit.ok()) {
      EXPECT_EQ(unit.error().code, "I18N_LINK_UNIT_JSON") << unit.error().message;
      EXPECT_NE(unit.error().message.find("nests deeper than the 127 levels"), std::string::npos);
      continue;
    }
    deepest_written = depth;
    EXPECT_TRUE(link(unit.value()).ok()) << depth;
  }
  // These bounds keep the loop meaningful: at least depth 18 must be written and depth 22 refused.
  // If the unit's JSON gains or loses levels per select, the range of depths has to move with it.
  EXPECT_GT(deepest_written, 17);
  EXPECT_LT(deepest_written, 22);
}

}  // namespace
}  // namespace velto::i18n
