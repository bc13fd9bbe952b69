// Cache keys, output names and the order of output keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "i18n/compiler/graph_model.h"

namespace velto::i18n {
namespace {

using namespace std::string_literals;

// Checks the small building blocks of the graph model: the cache key joins version tag, package,
// layer, precedence, locale and path, output keys sort by message and then attribute, and a
// catalog lookup past the end gives null.
TEST(CatalogCacheKey, JoinsTheIdentityWithNulBytes) {
  struct Case {
    std::int32_t precedence;
    std::string expected;
  };
  // The s suffix keeps the text after the first NUL. The NUL before a digit is written \000, since
  // an octal escape would otherwise take in the digits of the precedence.
  const Case cases[] = {
      {10, "v1\0app\0base\00010\0en\0app/en.ftl"s},
      {-7, "v1\0app\0base\0-7\0en\0app/en.ftl"s},
      {0, "v1\0app\0base\0000\0en\0app/en.ftl"s},
  };
  for (const Case& c : cases) {
    CatalogSpec spec;
    spec.package = "app";
    spec.layer = "base";
    spec.precedence = c.precedence;
    spec.locale = "en";
    spec.path = "app/en.ftl";
    spec.source = "ignored = x\n";
    EXPECT_EQ(catalog_cache_key(spec), c.expected) << c.precedence;
  }
  CatalogSpec spec;
  spec.package = "app";
  spec.layer = "base";
  spec.precedence = 10;
  spec.locale = "en";
  spec.path = "app/en.ftl";
  // Six parts of 2, 3, 4, 2, 2 and 10 bytes make 23, and five separators bring it to 28.
  EXPECT_EQ(catalog_cache_key(spec).size(), 28u);
}

TEST(OutputKey, NamesAndOrder) {
  const OutputKey welcome{"welcome", std::nullopt};
  const OutputKey title{"welcome", "title"};
  const OutputKey aria{"welcome", "aria-label"};
  const OutputKey welcome2{"welcome2", std::nullopt};
  EXPECT_EQ(output_name(welcome), "welcome");
  EXPECT_EQ(output_name(title), "welcome.title");
  std::vector<OutputKey> keys{welcome2, title, aria, welcome};
  // A value sorts before its attributes, and these come before the next message, welcome2.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> names;
  for (const OutputKey& k : keys) names.push_back(output_name(k));
  EXPECT_EQ(names, (std::vector<std::string>{"welcome", "welcome.aria-label", "welcome.title", "welcome2"}));
}

TEST(CatalogGraph, OutOfRangeIndexIsNotACatalog) {
  CatalogGraph graph;
  graph.catalogs.emplace_back();
  EXPECT_NE(graph.catalog(0), nullptr);
  EXPECT_EQ(graph.catalog(1), nullptr);
  EXPECT_EQ(internal_graph_error("catalog index 1 out of range").code, "I18N_INTERNAL_GRAPH");
}

}  // namespace
}  // namespace velto::i18n
