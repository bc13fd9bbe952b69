// Bump allocator for syntax trees (header-only): values live until the arena
// dies, so a tree is freed in one go and building it costs no per-node heap
// call. The arena never runs destructors; NodeArena-like owners that need
// them build on allocate().
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace velto {

class BumpArena {
 public:
  // Blocks double from `first_block` bytes up to `largest_block`; a value
  // larger than a quarter of the next block gets a block of its own, so the
  // open block keeps its room.
  explicit BumpArena(std::size_t first_block = 4096, std::size_t largest_block = std::size_t{1} << 20)
      : next_size_(first_block), largest_(std::max(first_block, largest_block)) {}
  BumpArena(const BumpArena&) = delete;
  BumpArena& operator=(const BumpArena&) = delete;
  BumpArena(BumpArena&& o) noexcept
      : head_(std::exchange(o.head_, nullptr)),
        cursor_(std::exchange(o.cursor_, 0)),
        limit_(std::exchange(o.limit_, 0)),
        next_size_(o.next_size_),
        largest_(o.largest_) {}
  BumpArena& operator=(BumpArena&& o) noexcept {
    if (this != &o) {
      release();
      head_ = std::exchange(o.head_, nullptr);
      cursor_ = std::exchange(o.cursor_, 0);
      limit_ = std::exchange(o.limit_, 0);
      next_size_ = o.next_size_;
      largest_ = o.largest_;
    }
    return *this;
  }
  ~BumpArena() { release(); }

  void* allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
    assert(align != 0 && (align & (align - 1)) == 0 && align <= alignof(std::max_align_t));
    std::uintptr_t p = align_up(cursor_, align);
    if (!head_ || p + size > limit_) return allocate_slow(size, align);
    cursor_ = p + size;
    assert(cursor_ <= limit_);
    return reinterpret_cast<void*>(p);
  }

  // Only trivially destructible values: the arena never runs destructors.
  template <class T, class... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
  }

  // Room for `n` values, not built; null for none.
  template <class T>
  T* array(std::size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (n == 0) return nullptr;
    assert(n <= SIZE_MAX / sizeof(T));
    return static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
  }

  template <class T>
  T* copy_array(const T* src, std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    T* dst = array<T>(n);
    if (dst) std::memcpy(dst, src, sizeof(T) * n);
    return dst;
  }

  std::string_view copy(std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
  }

  // Sizes the first block for what the arena is expected to hold (clamped
  // to [256, 4096] bytes): a small parse takes a small block, and a tree
  // kept for long holds little unused memory. Only before the first block.
  void expect(std::size_t bytes) {
    if (!head_) next_size_ = std::min<std::size_t>(std::max<std::size_t>(bytes, 256), 4096);
  }

 private:
  struct Block {
    Block* next;
  };

  static std::uintptr_t align_up(std::uintptr_t p, std::size_t align) {
    return (p + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
  }

  void* allocate_slow(std::size_t size, std::size_t align) {
    const std::size_t need = size + align + sizeof(Block);
    if (head_ && size > next_size_ / 4) {
      // A block of its own behind the open one.
      auto* b = static_cast<Block*>(::operator new(need));
      b->next = head_->next;
      head_->next = b;
      return reinterpret_cast<void*>(align_up(reinterpret_cast<std::uintptr_t>(b + 1), align));
    }
    std::size_t block = std::max(next_size_, need);
    if (next_size_ < largest_) next_size_ = std::min(next_size_ * 2, largest_);
    auto* b = static_cast<Block*>(::operator new(block));
    b->next = head_;
    head_ = b;
    cursor_ = reinterpret_cast<std::uintptr_t>(b + 1);
    limit_ = reinterpret_cast<std::uintptr_t>(b) + block;
    std::uintptr_t p = align_up(cursor_, align);
    cursor_ = p + size;
    assert(cursor_ <= limit_);
    return reinterpret_cast<void*>(p);
  }

  void release() {
    while (head_) {
      Block* next = head_->next;
      ::operator delete(head_);
      head_ = next;
    }
  }

  Block* head_ = nullptr;
  std::uintptr_t cursor_ = 0;
  std::uintptr_t limit_ = 0;
  std::size_t next_size_;
  std::size_t largest_;
};

}  // namespace velto
