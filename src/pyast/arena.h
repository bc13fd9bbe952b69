#pragma once
// Bump allocator for syntax trees: nodes live until the arena dies, so a
// tree is freed in one go and building it costs no per-node heap call.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace velto::pyast {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&& o) noexcept
      : head_(std::exchange(o.head_, nullptr)),
        cursor_(std::exchange(o.cursor_, 0)),
        limit_(std::exchange(o.limit_, 0)),
        next_size_(o.next_size_) {}
  Arena& operator=(Arena&& o) noexcept {
    if (this != &o) {
      release();
      head_ = std::exchange(o.head_, nullptr);
      cursor_ = std::exchange(o.cursor_, 0);
      limit_ = std::exchange(o.limit_, 0);
      next_size_ = o.next_size_;
    }
    return *this;
  }
  ~Arena() { release(); }

  void* allocate(std::size_t size, std::size_t align) {
    std::uintptr_t p = (cursor_ + align - 1) & ~(std::uintptr_t)(align - 1);
    if (!head_ || p + size > limit_) {
      grow(size + align);
      p = (cursor_ + align - 1) & ~(std::uintptr_t)(align - 1);
    }
    cursor_ = p + size;
    return reinterpret_cast<void*>(p);
  }

  // Only trivially destructible values: the arena never runs destructors.
  template <class T, class... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
  }

  template <class T>
  T* array(std::size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (n == 0) return nullptr;
    return static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
  }

  // Sizes the first block for what the arena is expected to hold (clamped
  // to [256, 4096] bytes): a small parse takes a small block, and a tree
  // kept for long holds little unused memory. Only before the first block.
  void expect(std::size_t bytes) {
    if (!head_) next_size_ = std::min<std::size_t>(std::max<std::size_t>(bytes, 256), 4096);
  }

  std::string_view copy(std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
  }

 private:
  void release() {
    while (head_) {
      Block* next = head_->next;
      ::operator delete(head_);
      head_ = next;
    }
  }
  struct Block {
    Block* next;
  };
  void grow(std::size_t need) {
    std::size_t size = next_size_;
    if (next_size_ < (1u << 20)) next_size_ *= 2;
    if (size < need + sizeof(Block)) size = need + sizeof(Block);
    auto* b = static_cast<Block*>(::operator new(size));
    b->next = head_;
    head_ = b;
    cursor_ = reinterpret_cast<std::uintptr_t>(b) + sizeof(Block);
    limit_ = reinterpret_cast<std::uintptr_t>(b) + size;
  }
  Block* head_ = nullptr;
  std::uintptr_t cursor_ = 0;
  std::uintptr_t limit_ = 0;
  std::size_t next_size_ = 4096;
};

}  // namespace velto::pyast
