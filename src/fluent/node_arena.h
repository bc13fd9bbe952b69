// NodeArena: where the nodes of one Fluent tree live. A parsed catalog is
// cached whole, so its nodes are packed into a few large runs of the bump
// arena instead of one heap allocation each; lists are NodeList spans and boxes plain
// pointers into those blocks. The arena is shared (std::shared_ptr) by
// whoever keeps the tree: copying a node copies pointers, not the subtree,
// so a copy must not outlive the arena it points into.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "text/bump_arena.h"

namespace velto::fluent {

// A read-only run of nodes in an arena; empty by default.
template <class T>
class NodeList {
 public:
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const T*;

  NodeList() = default;
  NodeList(const T* data, std::size_t size) : data_(data), size_(static_cast<std::uint32_t>(size)) {}

  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("NodeList index out of range");
    return data_[i];
  }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }

 private:
  const T* data_ = nullptr;
  std::uint32_t size_ = 0;
};

// A pointer to one node in an arena, or nothing.
template <class T>
class OptionalBox {
 public:
  OptionalBox() = default;
  OptionalBox(std::nullptr_t) {}
  explicit OptionalBox(const T* node) : p_(node) {}

  explicit operator bool() const { return p_ != nullptr; }
  bool has_value() const { return p_ != nullptr; }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_; }
  const T* get() const { return p_; }

 private:
  const T* p_ = nullptr;
};

// The same for a part that the parser always fills (a placeable's
// expression).
template <class T>
class Box : public OptionalBox<T> {
 public:
  using OptionalBox<T>::OptionalBox;
};

class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena() {
    // Later blocks may hold nodes that point into earlier ones: undo in
    // reverse. The memory goes with `memory_`.
    for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) block->destroy(block->memory, block->used);
  }

  // Moves the items into one run of the arena.
  template <class T>
  NodeList<T> adopt(std::vector<T>&& items) {
    if (items.empty()) return {};
    if (items.size() > 0xFFFFFFFFu) throw std::length_error("Fluent node list too long");
    T* out = allocate<T>(items.size());
    std::size_t& used = blocks_[open_block<T>()].used;
    assert(blocks_[open_block<T>()].capacity - used >= items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      ::new (static_cast<void*>(out + i)) T(std::move(items[i]));
      ++used;
    }
    return NodeList<T>(out, items.size());
  }

  // One node, built in the arena.
  template <class T, class... Args>
  Box<T> make(Args&&... args) {
    T* out = allocate<T>(1);
    ::new (static_cast<void*>(out)) T(std::forward<Args>(args)...);
    Block& block = blocks_[open_block<T>()];
    assert(block.used < block.capacity);
    ++block.used;
    return Box<T>(out);
  }

 private:
  struct Block {
    void* memory = nullptr;
    std::size_t used = 0;      // objects built, from the start
    std::size_t capacity = 0;  // objects
    void (*destroy)(void*, std::size_t) = nullptr;
  };
  struct Open {
    const void* type;
    std::size_t block;
  };

  template <class T>
  static void destroy_all(void* memory, std::size_t count) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      T* items = static_cast<T*>(memory);
      for (std::size_t i = 0; i < count; ++i) items[i].~T();
    }
  }
  template <class T>
  static const void* type_tag() {
    static const char tag = 0;
    return &tag;
  }

  // The index of the block that takes new T nodes, or SIZE_MAX.
  template <class T>
  std::size_t open_block() const {
    for (const Open& open : open_) {
      if (open.type == type_tag<T>()) return open.block;
    }
    return SIZE_MAX;
  }

  // Room for `count` T at the end of T's open block (a new block when it
  // is full); the caller builds them in order and counts each one, so only
  // built objects are ever destroyed.
  template <class T>
  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    std::size_t index = open_block<T>();
    if (index == SIZE_MAX || blocks_[index].capacity - blocks_[index].used < count) {
      const std::size_t previous = index == SIZE_MAX ? 0 : blocks_[index].capacity;
      // Blocks grow to 64 KiB, so a small tree stays small and a large one
      // makes few blocks.
      std::size_t capacity = std::max<std::size_t>(previous * 2, 4096 / sizeof(T) + 1);
      capacity = std::min<std::size_t>(capacity, std::max<std::size_t>(65536 / sizeof(T), 1));
      capacity = std::max(capacity, count);
      blocks_.reserve(blocks_.size() + 1);
      Block block;
      block.memory = memory_.allocate(capacity * sizeof(T), alignof(T));
      block.capacity = capacity;
      block.destroy = &destroy_all<T>;
      blocks_.push_back(block);
      index = blocks_.size() - 1;
      bool found = false;
      for (Open& open : open_) {
        if (open.type == type_tag<T>()) {
          open.block = index;
          found = true;
        }
      }
      if (!found) open_.push_back(Open{type_tag<T>(), index});
    }
    Block& block = blocks_[index];
    return static_cast<T*>(block.memory) + block.used;
  }

  // Typed runs are 4 KiB and more: each takes a block of its own.
  BumpArena memory_{4096, 65536};
  std::vector<Block> blocks_;
  std::vector<Open> open_;  // one per node type
};

}  // namespace velto::fluent
