#include <gtest/gtest.h>

#include <string>

#include "i18n/artifact/compile_result.h"

namespace velto::i18n {
namespace {

TEST(SharedMap, AWriteChangesOnlyTheHolderThatMakesIt) {
  ManifestEntry first;
  first.contract = ParameterContract{{"user", "str"}};
  first.interface["user"].type_name = "str";
  ManifestEntry second = first;
  EXPECT_TRUE(second.contract.shares(first.contract));

  second.contract["count"] = "int";
  second.interface["user"].declarations.push_back({"a.ftl", 1, 2, 1, 2, std::nullopt, true});
  EXPECT_EQ(first.contract, (ParameterContract{{"user", "str"}}));
  EXPECT_EQ(second.contract, (ParameterContract{{"count", "int"}, {"user", "str"}}));
  EXPECT_TRUE(first.interface.at("user").declarations.empty());
  EXPECT_EQ(second.interface.at("user").declarations.size(), 1u);
  EXPECT_NE(first, second);

  // Equal maps held apart compare equal; an empty one holds nothing.
  ManifestEntry third;
  third.contract = ParameterContract{{"user", "str"}};
  third.interface = first.interface.get();
  EXPECT_EQ(first, third);
  EXPECT_TRUE(ManifestEntry{}.contract.empty());
  EXPECT_EQ(ManifestEntry{}.contract.find("user"), ManifestEntry{}.contract.end());
  EXPECT_THROW(ManifestEntry{}.interface.at("user"), std::out_of_range);
}

TEST(SharedString, ReadsAndComparesAsItsText) {
  struct Case {
    const char* text;
  };
  const Case cases[] = {{""}, {"a"}, {"velto-f09fb90aa4b08da5a2e5"}, {"locales/de/shop.ftl"}};
  for (const Case& c : cases) {
    const SharedString shared(c.text);
    const SharedString copy = shared;
    EXPECT_EQ(shared.view(), c.text);
    EXPECT_EQ(shared, std::string(c.text));
    EXPECT_EQ(copy, shared);
    EXPECT_EQ(copy.data() == shared.data(), true) << "copies share one text";
    EXPECT_EQ(shared.size(), std::string(c.text).size());
    EXPECT_EQ(shared.empty(), std::string(c.text).empty());
  }
  EXPECT_LT(SharedString("a"), SharedString("b"));
  EXPECT_NE(SharedString("a"), "ab");
  SharedStringPool pool;
  const SharedString& first = pool.share(std::string("app/en.ftl"));
  EXPECT_EQ(pool.share("app/en.ftl").data(), first.data()) << "one share per distinct text";
  EXPECT_NE(pool.share("app/de.ftl").data(), first.data());
  SharedString moved("text");
  const SharedString taken = std::move(moved);
  EXPECT_EQ(taken, "text");
}

}  // namespace
}  // namespace velto::i18n
