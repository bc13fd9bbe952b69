// Internal ids: their digest inputs, lengths and what changes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "i18n/compiler/internal_ids.h"

namespace velto::i18n {
namespace {

CheckedCatalog shop_catalog() {
  CheckedCatalog catalog;
  catalog.package = "shop";
  catalog.layer = "base";
  catalog.path = "locales/de/shop.ftl";
  catalog.locale = "de";
  catalog.precedence = 0;
  catalog.source = "welcome = Hallo\n    .title = Willkommen\n";
  return catalog;
}

TEST(InternalIds, KnownValues) {
  const CheckedCatalog catalog = shop_catalog();
  EXPECT_EQ(output_internal_id("de", OutputKey{"welcome", "title"}, catalog), "velto-f09fb90aa4b08da5a2e5");
  EXPECT_EQ(private_term_id("de", "brand", catalog), "velto-term-d832ab92156c57b9186d");
  EXPECT_EQ(exact_variant_key("0"), "exact-5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9");
}

// The digest input is the parts joined by NUL bytes, whatever their length.
TEST(InternalIds, DigestOfTheJoinedParts) {
  using namespace std::string_literals;
  CheckedCatalog catalog = shop_catalog();
  for (const std::string& path : {std::string("p.ftl"), std::string(300, 'p') + ".ftl"}) {
    catalog.path = path;
    const std::string tail = "\0shop\0base\0"s + path;
    EXPECT_EQ(output_internal_id("de", OutputKey{"welcome", "title"}, catalog),
              "velto-" + crypto::sha256_hex("v1\0de\0welcome.title"s + tail).substr(0, 20));
    EXPECT_EQ(output_internal_id("de", OutputKey{"welcome", std::nullopt}, catalog),
              "velto-" + crypto::sha256_hex("v1\0de\0welcome"s + tail).substr(0, 20));
    EXPECT_EQ(private_term_id("de", "brand", catalog),
              "velto-term-" + crypto::sha256_hex("v1-term\0de\0brand"s + tail).substr(0, 20));
  }
}

// The key last made is given again for the same value only: repeats, a
// change back and forth, a value that only extends the last one, and a
// value too large to be kept all give the digest of their own text.
TEST(InternalIds, ExactKeysFollowTheirValue) {
  const std::string huge(100, '9');
  for (const std::string& value : std::vector<std::string>{"0", "0", "1", "0", "10", "1", huge, huge, "0", "", ""}) {
    EXPECT_EQ(exact_variant_key(value), "exact-" + crypto::sha256_hex(value)) << value;
  }
}

TEST(InternalIds, OnlyTheOriginEntersTheId) {
  const CheckedCatalog base = shop_catalog();
  const std::string id = output_internal_id("de", OutputKey{"welcome", std::nullopt}, base);
  EXPECT_EQ(id.size(), 26u);
  EXPECT_EQ(private_term_id("de", "brand", base).size(), 31u);
  EXPECT_NE(id, output_internal_id("de", OutputKey{"welcome", "title"}, base));
  EXPECT_NE(id, output_internal_id("fr", OutputKey{"welcome", std::nullopt}, base));

  CheckedCatalog edited = base;
  edited.precedence = 9;
  edited.source = "welcome = Servus\n";
  edited.locale = "de-AT";
  EXPECT_EQ(id, output_internal_id("de", OutputKey{"welcome", std::nullopt}, edited));

  for (auto change : {+[](CheckedCatalog& c) { c.path = "locales/de/other.ftl"; },
                      +[](CheckedCatalog& c) { c.package = "shop2"; }, +[](CheckedCatalog& c) { c.layer = "app"; }}) {
    CheckedCatalog moved = base;
    change(moved);
    EXPECT_NE(id, output_internal_id("de", OutputKey{"welcome", std::nullopt}, moved));
    EXPECT_NE(private_term_id("de", "brand", base), private_term_id("de", "brand", moved));
  }
}

}  // namespace
}  // namespace velto::i18n
