// SharedRecord: a record shared by reference once built, one pointer wide.
// The manifest entries of one output in every active locale carry the same
// owner and definition; each entry holds a share of one copy. Reads go to
// the shared record; a write first makes the record this holder's own.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace velto::i18n {

template <class T>
class SharedRecord {
 public:
  SharedRecord() = default;
  SharedRecord(T record) : node_(new Node{1, std::move(record)}) {}
  SharedRecord(const SharedRecord& other) noexcept : node_(other.node_) {
    if (node_ != nullptr) node_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedRecord(SharedRecord&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  SharedRecord& operator=(const SharedRecord& other) noexcept {
    SharedRecord copy(other);
    std::swap(node_, copy.node_);
    return *this;
  }
  SharedRecord& operator=(SharedRecord&& other) noexcept {
    SharedRecord taken(std::move(other));
    std::swap(node_, taken.node_);
    return *this;
  }
  ~SharedRecord() {
    if (node_ != nullptr && node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
  }

  const T& get() const { return node_ != nullptr ? node_->value : empty_record(); }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }

  // The record to change, made this holder's own first.
  T& edit() {
    if (node_ == nullptr) {
      node_ = new Node{1, T{}};
    } else if (node_->refs.load(std::memory_order_acquire) > 1) {
      *this = SharedRecord(T(node_->value));
    }
    return node_->value;
  }

  // Whether both hold a share of one record (then they are also equal).
  bool shares(const SharedRecord& other) const { return node_ == other.node_; }

  friend bool operator==(const SharedRecord& a, const SharedRecord& b) { return a.shares(b) || a.get() == b.get(); }

 private:
  struct Node {
    std::atomic<std::size_t> refs;
    T value;
  };
  static const T& empty_record() {
    static const T empty{};
    return empty;
  }

  Node* node_ = nullptr;  // nullptr while default
};

}  // namespace velto::i18n
