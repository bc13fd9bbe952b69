#pragma once
// A small shared cache for what the parse drivers learn from the locale
// data (symbols, percent affixes, temporal layouts). Bounded: a flood of
// distinct locale texts empties it instead of growing it. Values are
// shared, immutable once stored. A lookup after any of the locale library's
// allocations failed empties it first: an entry may have been learned while
// memory ran out (the use that learned it ends in MemoryError).

#include <map>
#include <memory>
#include <mutex>

#include "i18n/icu/icu_memory.h"

namespace velto::i18n::parse {

template <class Key, class Value>
class BoundedCache {
 public:
  explicit BoundedCache(std::size_t max_entries) : max_entries_(max_entries) {}

  template <class K>
  std::shared_ptr<Value> find(const K& key) {
    const std::lock_guard lock(mutex_);
    if (epoch_.moved()) entries_.clear();
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }

  void put(Key key, std::shared_ptr<Value> value) {
    const std::lock_guard lock(mutex_);
    if (entries_.size() >= max_entries_) entries_.clear();
    entries_.insert_or_assign(std::move(key), std::move(value));
  }

  void clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  std::size_t max_entries_;
  std::mutex mutex_;
  std::map<Key, std::shared_ptr<Value>, std::less<>> entries_;
  icu_memory::FailureEpoch epoch_;
};

}  // namespace velto::i18n::parse
