// InlineValues: a list of a known largest size that keeps up to N items in
// place and builds only the items added, for the values of one call.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace velto::fluent {

template <class T, std::size_t N>
class InlineValues {
 public:
  // `capacity`: the most items that will be added.
  explicit InlineValues(std::size_t capacity) : on_heap_(capacity > N) {
    if (on_heap_) heap_.reserve(capacity);
  }
  InlineValues(const InlineValues&) = delete;
  InlineValues& operator=(const InlineValues&) = delete;
  ~InlineValues() {
    for (std::size_t i = 0; i < count_; ++i) std::launder(inline_data() + i)->~T();
  }

  std::size_t size() const { return on_heap_ ? heap_.size() : count_; }
  void push_back(T value) {
    if (on_heap_) {
      heap_.push_back(std::move(value));
    } else {
      new (inline_data() + count_) T(std::move(value));
      ++count_;
    }
  }
  std::span<T> items() {
    if (on_heap_) return heap_;
    return {std::launder(inline_data()), count_};
  }
  std::span<const T> items() const { return const_cast<InlineValues*>(this)->items(); }

 private:
  T* inline_data() { return reinterpret_cast<T*>(storage_); }

  alignas(T) unsigned char storage_[N * sizeof(T)];
  std::size_t count_ = 0;
  bool on_heap_;
  std::vector<T> heap_;
};

}  // namespace velto::fluent
