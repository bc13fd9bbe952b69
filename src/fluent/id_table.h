#pragma once
// IdTable: a bundle's ids to their entries in one open-addressed array of a
// power-of-two size. A lookup reads one slot (the id's hash beside it) and
// then the id's own text, where a node map chased a bucket, a node and the
// text. The ids are views: their texts must outlive the table.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::fluent {

template <class V>
class IdTable {
 public:
  // Room for `count` ids in all without growing.
  void reserve(std::size_t count) {
    if (count > max_size_for(slots_.size())) rehash(capacity_for(count));
  }
  std::size_t size() const { return size_; }

  // False (and nothing changes) when the id is already in.
  bool insert(std::string_view id, const V& value) {
    const std::uint64_t hash = hash_of(id);
    if (!slots_.empty() && find_slot(id, hash) != nullptr) return false;
    if (size_ + 1 > max_size_for(slots_.size())) rehash(capacity_for(size_ + 1));
    place(Slot{hash, id.data(), checked_size(id), true, value});
    ++size_;
    return true;
  }

  // Null when the id is not in.
  const V* find(std::string_view id) const {
    if (slots_.empty()) return nullptr;
    const Slot* slot = find_slot(id, hash_of(id));
    return slot != nullptr ? &slot->value : nullptr;
  }
  bool contains(std::string_view id) const { return find(id) != nullptr; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    const char* data = nullptr;
    std::uint32_t size = 0;
    bool used = false;
    V value{};
  };

  static std::uint64_t hash_of(std::string_view id) { return std::hash<std::string_view>()(id); }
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

  const Slot* find_slot(std::string_view id, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.used) return nullptr;
      if (slot.hash == hash && slot.size == id.size() && std::memcmp(slot.data, id.data(), id.size()) == 0) {
        return &slot;
      }
    }
  }
  void place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = slot;
  }
  void rehash(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    for (const Slot& slot : old) {
      if (slot.used) place(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace velto::fluent
