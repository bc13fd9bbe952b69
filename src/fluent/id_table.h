#pragma once
// IdTable: a bundle's ids to their entries through one open-addressed array
// of a power-of-two size. A lookup reads one 8-byte slot (half the id's hash
// beside the entry's index), then the entry and the id's own text, where a
// node map chased a bucket, a node and the text. The ids are views: their
// texts must outlive the table.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::fluent {

template <class V>
class IdTable {
 public:
  // Room for `count` ids in all without growing.
  void reserve(std::size_t count) {
    entries_.reserve(count);
    if (count > max_size_for(slots_.size())) rehash(capacity_for(count));
  }
  std::size_t size() const { return entries_.size(); }

  // False (and nothing changes) when the id is already in.
  bool insert(std::string_view id, const V& value) {
    const std::uint64_t hash = hash_of(id);
    if (!slots_.empty() && find_entry(id, hash) != nullptr) return false;
    if (entries_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) throw std::bad_alloc();
    entries_.push_back(Entry{id.data(), checked_size(id), value});
    if (entries_.size() > max_size_for(slots_.size())) {
      rehash(capacity_for(entries_.size()));
    } else {
      place(hash, static_cast<std::uint32_t>(entries_.size()));
    }
    return true;
  }

  // Null when the id is not in.
  const V* find(std::string_view id) const {
    if (slots_.empty()) return nullptr;
    const Entry* entry = find_entry(id, hash_of(id));
    return entry != nullptr ? &entry->value : nullptr;
  }
  bool contains(std::string_view id) const { return find(id) != nullptr; }

  // The id's place in insertion order, for at(): it stays valid as ids are
  // added. nullopt when the id is not in.
  std::optional<std::uint32_t> find_index(std::string_view id) const {
    if (slots_.empty()) return std::nullopt;
    const Entry* entry = find_entry(id, hash_of(id));
    if (entry == nullptr) return std::nullopt;
    return static_cast<std::uint32_t>(entry - entries_.data());
  }
  // The value at a place find_index gave.
  const V& at(std::uint32_t index) const { return entries_[index].value; }

 private:
  // The ids and values in insertion order; the slots only point at them, so
  // the open-addressed array (sized for a load of three quarters at most)
  // costs 8 bytes a slot rather than a whole entry.
  struct Entry {
    const char* data = nullptr;
    std::uint32_t size = 0;
    V value{};
  };
  // The entry's index + 1 (0: empty) and the high half of the id's hash,
  // so most mismatches never touch an entry.
  struct Slot {
    std::uint32_t entry = 0;
    std::uint32_t hash_high = 0;
  };

  static std::uint64_t hash_of(std::string_view id) { return std::hash<std::string_view>()(id); }
  static std::uint32_t high_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  // Ids come from sources of at most 4 GiB.
  static std::uint32_t checked_size(std::string_view id) {
    if (id.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return static_cast<std::uint32_t>(id.size());
  }
  // At most three quarters full: linear probes stay short.
  static std::size_t max_size_for(std::size_t capacity) { return capacity / 4 * 3; }
  static std::size_t capacity_for(std::size_t count) {
    std::size_t capacity = 16;
    while (max_size_for(capacity) < count) capacity *= 2;
    return capacity;
  }

  const Entry* find_entry(std::string_view id, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t high = high_of(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      if (slot.hash_high != high) continue;
      const Entry& entry = entries_[slot.entry - 1];
      if (entry.size == id.size() && std::memcmp(entry.data, id.data(), id.size()) == 0) return &entry;
    }
  }
  void place(std::uint64_t hash, std::uint32_t entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{entry, high_of(hash)};
  }
  void rehash(std::size_t capacity) {
    slots_.assign(capacity, Slot{});
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      const Entry& entry = entries_[e];
      place(hash_of(std::string_view(entry.data, entry.size)), static_cast<std::uint32_t>(e + 1));
    }
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
};

}  // namespace velto::fluent
