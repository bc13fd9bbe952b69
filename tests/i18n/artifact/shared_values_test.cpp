/*
 * Checks that manifest entries can share maps, records and strings between copies without a write
 * through one holder showing in another. Sharing is observed through shares() or equal data()
 * pointers, while equality goes by content, so equal values held apart must still compare equal.
 * The sorted map tests fix the order of keys and which value a repeated key keeps, with std::map
 * as the reference for bulk assignment. Each test builds its own values and passes no state to the
 * next.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "i18n/artifact/compile_result.h"

namespace velto::i18n {
namespace {

TEST(SharedMap, AWriteChangesOnlyTheHolderThatMakesIt) {
  ManifestEntry first;
  first.contract = ParameterContract{{"user", "str"}};
  first.interface["user"].type_name = "str";
  ManifestEntry second = first;
  // This has to be asked before the writes below, while the copy is still untouched.
  EXPECT_TRUE(second.contract.shares(first.contract));

  second.contract["count"] = "int";
  // The write goes through the map into a vector inside one of its values, so separating the
  // holders must cover nested contents as well as the map's own keys.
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
  // The two iterators come from two different temporaries, so an empty map's end must not depend
  // on which entry is asked.
  EXPECT_EQ(ManifestEntry{}.contract.find("user"), ManifestEntry{}.contract.end());
  EXPECT_THROW(ManifestEntry{}.interface.at("user"), std::out_of_range);
}

TEST(SharedRecord, CopiesShareOneDefinitionUntilOneIsEdited) {
  ManifestEntry first;
  first.definition = ManifestDefinition{"app", "en", "app/en.ftl", 0, 5, 1, 1};
  ManifestEntry second = first;
  // The inner expression copies `second`, which therefore keeps its definition, and three entries
  // now share one record.
  ManifestEntry moved = ManifestEntry(second);
  EXPECT_TRUE(second.definition.shares(first.definition));
  EXPECT_TRUE(moved.definition.shares(first.definition));

  // An edit must first give `second` a record of its own, copied from the shared one: the end
  // becomes 9 there and stays 5 in the other two, while the owner "app" carries over.
  second.definition.edit().definition_end = 9;
  EXPECT_FALSE(second.definition.shares(first.definition));
  EXPECT_EQ(first.definition->definition_end, 5u);
  EXPECT_EQ(moved.definition->definition_end, 5u);
  EXPECT_EQ(second.definition->owner, "app");
  EXPECT_NE(first, second);

  // Equal records held apart compare equal; a default one reads as empty.
  ManifestEntry apart;
  apart.definition = ManifestDefinition(*first.definition);
  EXPECT_FALSE(apart.definition.shares(first.definition));
  EXPECT_EQ(apart, first);
  // Reading through the arrow has to work on an entry whose definition was never set.
  EXPECT_TRUE(ManifestEntry{}.definition->owner.empty());
  EXPECT_EQ(ManifestEntry{}, ManifestEntry{});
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
    // This holds for the empty text too, so a copy of an empty string must give the same pointer
    // as its source.
    EXPECT_EQ(copy.data() == shared.data(), true) << "copies share one text";
    EXPECT_EQ(shared.size(), std::string(c.text).size());
    EXPECT_EQ(shared.empty(), std::string(c.text).empty());
  }
  EXPECT_LT(SharedString("a"), SharedString("b"));
  EXPECT_NE(SharedString("a"), "ab");
  SharedStringPool pool;
  // The reference is used again after a later call to share(), so it must stay valid across that
  // call.
  const SharedString& first = pool.share(std::string("app/en.ftl"));
  EXPECT_EQ(pool.share("app/en.ftl").data(), first.data()) << "one share per distinct text";
  EXPECT_NE(pool.share("app/de.ftl").data(), first.data());
  SharedString moved("text");
  const SharedString taken = std::move(moved);
  EXPECT_EQ(taken, "text");
}

// Keys added in any order are kept in byte order, an existing key is found
// rather than added twice, and lower_bound walks a prefix.
TEST(SortedMap, KeepsKeysInByteOrderWhateverTheOrderOfAdding) {
  struct Case {
    std::vector<std::string> adds;
    std::string order;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, "a b c "},
      {{"c", "b", "a"}, "a b c "},
      {{"b", "a", "b", "c", "a"}, "a b c "},
      {{"m.t", "m", "m-x", "\xc3\xa9", "m2"}, "m m-x m.t m2 \xc3\xa9 "},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SortedMap<int> map;
    int value = 0;
    for (const std::string& key : c.adds) {
      // The counter gives each attempt its own value, and a key that is already present keeps its
      // old one. Adding b, a, b gives the third attempt the value 3 but finds 1 stored, so `added`
      // must be false.
      const auto [at, added] = map.try_emplace(key, ++value);
      EXPECT_EQ(added, at->second == value) << key;
    }
    // Byte order puts `-` before `.` before `2`, and the byte 0xC3 after all ASCII, so bytes must
    // be compared as unsigned values.
    std::string order;
    for (const auto& [key, v] : map) order += key + " ";
    EXPECT_EQ(order, c.order);
    for (const std::string& key : c.adds) EXPECT_TRUE(map.contains(key)) << key;
    EXPECT_EQ(map.find("zz"), map.end());
  }
  SortedMap<int> map;
  for (const char* key : {"a.x", "b", "a", "a.title", "ab"}) map[key] = 1;
  std::string prefixed;
  // No key equals "a.", so the walk starts at the next one, "a.title", goes on to "a.x" and stops
  // at "ab". The keys of a prefix lie side by side only because of the byte order.
  for (auto it = map.lower_bound("a."); it != map.end() && it->first.starts_with("a."); ++it)
    prefixed += it->first + " ";
  EXPECT_EQ(prefixed, "a.title a.x ");
  map.insert_or_assign("b", 7);
  EXPECT_EQ(map.at("b"), 7);
  EXPECT_EQ(map.size(), 5u);
  EXPECT_THROW(static_cast<void>(map.at("c")), std::out_of_range);
}

// assign takes items in any order: byte order of keys, and of equal keys
// the last given, as insert_or_assign one by one would leave them.
TEST(SortedMap, AssignOrdersKeysAndKeepsTheLastOfEqualOnes) {
  std::vector<std::vector<std::pair<std::string, int>>> cases = {
      {{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"a", 5}},
      {{"m.t", 1}, {"m", 2}, {"m-x", 3}, {"m2", 4}},
      {{"a", 1}, {"b", 2}},
      {},
  };
  // Long cycles and runs of equal keys: keys that repeat every 97 items,
  // given in an order that is far from sorted.
  std::vector<std::pair<std::string, int>> mixed;
  // The factor moves the remainder on by 62 each time, so the keys begin k0, k62, k27 and reach
  // all 97 values before repeating. The last item for k0 is number 2910, which is the value that
  // must remain.
  for (int i = 0; i < 3000; ++i) mixed.emplace_back("k" + std::to_string((i * 7919) % 97), i);
  cases.push_back(mixed);
  using Items = std::vector<std::pair<std::string, int>>;
  for (const Items& items : cases) {
    std::map<std::string, int> expected;
    for (const auto& [key, value] : items) expected.insert_or_assign(key, value);
    SortedMap<int> map;
    map.assign(items);
    // Both sides are copied into vectors of the same pair type, so the comparison covers order as
    // well as content.
    EXPECT_EQ(Items(map.begin(), map.end()), Items(expected.begin(), expected.end()));
  }
}

}  // namespace
}  // namespace velto::i18n
