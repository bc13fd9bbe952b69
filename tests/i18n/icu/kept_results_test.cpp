// The caches of what the locale library made keep nothing made while one of
// its allocations failed, nor anything kept from before such a failure.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <string>

#include "i18n/icu/icu_memory.h"
#include "i18n/parse/bounded_cache.h"
#include "i18n/value_format/formatter_cache.h"

namespace velto::i18n {
namespace {

// One failed allocation of the library, made up from the reserve.
void fail_one_allocation() {
  const icu_memory::LibraryUse use;
  icu_memory::fail_allocations(0, 1);
  icu::UnicodeString text;
  for (int i = 0; i < 8; ++i) text.append(u"forty characters, more than a string holds inline");
  icu_memory::fail_allocations(0, 0);
  ASSERT_TRUE(use.failed());
}

class Formatters {
 public:
  std::optional<int> find() {
    const int* found = cache_.find(key());
    return found ? std::optional<int>(*found) : std::nullopt;
  }
  void keep(int value) { cache_.insert(key(), std::make_unique<int>(value)); }

 private:
  static value_format::CacheKey key() { return value_format::CacheKey("number", "de", {"plain"}); }
  value_format::FormatterCache<int> cache_;
};

class Learned {
 public:
  std::optional<int> find() {
    const auto found = cache_.find(std::string("de"));
    return found ? std::optional<int>(*found) : std::nullopt;
  }
  void keep(int value) { cache_.put("de", std::make_shared<int>(value)); }

 private:
  parse::BoundedCache<std::string, int> cache_{8};
};

template <class Cache>
class KeptResults : public ::testing::Test {};

using Caches = ::testing::Types<Formatters, Learned>;
TYPED_TEST_SUITE(KeptResults, Caches);

enum class Failure { none, while_made, after_kept };

TYPED_TEST(KeptResults, AnEntryIsFoundOnlyWhenNoAllocationFailedSinceItsMakingBegan) {
  const struct {
    const char* name;
    Failure failure;
    bool found;
  } cases[] = {
      {"no failure", Failure::none, true},
      {"a failure while it was made", Failure::while_made, false},
      {"a failure after it was kept", Failure::after_kept, false},
  };
  for (const auto& c : cases) {
    TypeParam cache;
    // A lookup first, as every caller makes one before making the entry.
    ASSERT_FALSE(cache.find().has_value()) << c.name;
    if (c.failure == Failure::while_made) fail_one_allocation();
    cache.keep(7);
    if (c.failure == Failure::after_kept) fail_one_allocation();
    EXPECT_EQ(cache.find().has_value(), c.found) << c.name;
    // What is made again once memory is back is kept.
    cache.keep(8);
    EXPECT_EQ(cache.find(), std::optional<int>(8)) << c.name;
  }
}

}  // namespace
}  // namespace velto::i18n
