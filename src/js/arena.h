#pragma once
// Bump allocator for syntax trees: nodes, child arrays and decoded strings
// live as long as the tree and are freed in one go.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace velto::js {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
    std::size_t p = (used_ + align - 1) & ~(align - 1);
    if (blocks_.empty() || p + size > cap_) {
      // Blocks grow with the tree, so big inputs need few allocations.
      std::size_t block = kBlock << (blocks_.size() < 5 ? blocks_.size() : 5);
      std::size_t cap = size > block / 4 ? size : block;
      blocks_.emplace_back(new std::byte[cap]);
      cap_ = cap;
      p = 0;
    }
    used_ = p + size;
    return blocks_.back().get() + p;
  }

  template <class T, class... Args>
  T* make(Args&&... args) {
    return new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  template <class T>
  T* copy_array(const T* src, std::size_t n) {
    if (n == 0) return nullptr;
    T* dst = static_cast<T*>(allocate(sizeof(T) * n, alignof(T)));
    std::memcpy(dst, src, sizeof(T) * n);
    return dst;
  }

  std::string_view copy_string(std::string_view s) {
    if (s.empty()) return {};
    char* dst = static_cast<char*>(allocate(s.size(), 1));
    std::memcpy(dst, s.data(), s.size());
    return {dst, s.size()};
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t cap_ = 0;
};

}  // namespace velto::js
