// StableNodeMap: a hash map whose entries never move once added (records
// elsewhere point at them), kept in insertion order in chunks and found
// through one open-addressed array of (hash, entry) of a power-of-two
// size. A compile adds one entry per compiled line: a node map would
// allocate each one apart and divide for its bucket at every lookup.
// A slot is 32 bits of the hash and the entry's number: 8 bytes, not 24,
// in an array that holds a third of its slots empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace velto::i18n {

template <class K, class V, class Hash, class Equal = std::equal_to<>>
class StableNodeMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;

  class iterator {
   public:
    using value_type = StableNodeMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using pointer = value_type*;
    using iterator_category = std::forward_iterator_tag;

    iterator() = default;
    reference operator*() const { return map_->entry(at_); }
    pointer operator->() const { return &map_->entry(at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    friend class StableNodeMap;
    iterator(const StableNodeMap* map, std::size_t at) : map_(map), at_(at) {}
    const StableNodeMap* map_ = nullptr;
    std::size_t at_ = 0;
  };

  StableNodeMap() = default;
  StableNodeMap(const StableNodeMap&) = delete;
  StableNodeMap& operator=(const StableNodeMap&) = delete;
  StableNodeMap(StableNodeMap&& other) noexcept
      : chunks_(std::move(other.chunks_)), slots_(std::move(other.slots_)), size_(std::exchange(other.size_, 0)) {}
  StableNodeMap& operator=(StableNodeMap&& other) noexcept {
    if (this != &other) {
      clear();
      chunks_ = std::move(other.chunks_);
      slots_ = std::move(other.slots_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~StableNodeMap() { clear(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size_); }

  // Room for `count` entries in all without growing the index.
  void reserve(std::size_t count) {
    std::size_t capacity = slots_.empty() ? 16 : slots_.size();
    while (capacity / 4 * 3 < count) capacity *= 2;  // at most three quarters full
    if (capacity != slots_.size()) rehash(capacity);
  }

  // The entry of `key`, added with a default value when missing; true when added.
  template <class Key>
  std::pair<iterator, bool> try_emplace(Key&& key) {
    const std::uint32_t hash = fold(Hash{}(key));
    if (const Slot* found = find_slot(key, hash)) return {iterator(this, found->index()), false};
    if (size_ >= kMaxEntries) throw std::length_error("StableNodeMap: too many entries");
    if (size_ + 1 > slots_.size() / 4 * 3) reserve(size_ + 1);
    const std::size_t index = size_;
    if (index % kChunk == 0) chunks_.push_back(std::make_unique<Chunk>());
    ::new (static_cast<void*>(&entry(index)))
        value_type(std::piecewise_construct, std::forward_as_tuple(std::forward<Key>(key)), std::forward_as_tuple());
    ++size_;
    place(Slot{hash, static_cast<std::uint32_t>(index + 1)});
    return {iterator(this, index), true};
  }
  template <class Key>
  V& operator[](Key&& key) {
    return try_emplace(std::forward<Key>(key)).first->second;
  }

  template <class Key>
  iterator find(const Key& key) const {
    const Slot* found = find_slot(key, fold(Hash{}(key)));
    return found == nullptr ? end() : iterator(this, found->index());
  }
  template <class Key>
  V& at(const Key& key) const {
    const iterator found = find(key);
    if (found == end()) throw std::out_of_range("StableNodeMap::at");
    return found->second;
  }

  void clear() {
    for (std::size_t i = 0; i < size_; ++i) entry(i).~value_type();
    size_ = 0;
    // Frees the entries and the index: a map cleared is often done with.
    std::vector<std::unique_ptr<Chunk>>().swap(chunks_);
    std::vector<Slot>().swap(slots_);
  }

 private:
  static constexpr std::size_t kChunk = 128;
  struct Chunk {
    alignas(value_type) unsigned char bytes[kChunk * sizeof(value_type)];
  };
  // Entry numbers are kept one up, so that zero marks an empty slot.
  static constexpr std::size_t kMaxEntries = UINT32_MAX - 1;
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = 0;  // entry index + 1; 0 when empty
    bool used() const { return number != 0; }
    std::size_t index() const { return number - 1; }
  };
  // Entries are numbered in 32 bits, and so is the hash kept beside them:
  // it places and tells apart about as well as all of it (the high half is
  // folded in), and equal hashes are told apart by the keys.
  static std::uint32_t fold(std::size_t hash) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) ^ (static_cast<std::uint64_t>(hash) >> 32));
  }

  value_type& entry(std::size_t index) const {
    auto* first = reinterpret_cast<value_type*>(chunks_[index / kChunk]->bytes);
    return *std::launder(first + index % kChunk);
  }

  template <class Key>
  const Slot* find_slot(const Key& key, std::uint32_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.used()) return nullptr;
      if (slot.hash == hash && Equal{}(entry(slot.index()).first, key)) return &slot;
    }
  }
  void place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].used()) i = (i + 1) & mask;
    slots_[i] = slot;
  }
  void rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.used()) place(slot);
    }
  }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace velto::i18n
