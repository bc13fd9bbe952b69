// SharedRecord: a record shared by reference once built, one pointer wide.
// The manifest entries of one output in every active locale carry the same
// owner and definition; each entry holds a share of one copy. Reads go to
// the shared record; a write first makes the record this holder's own.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

#include "i18n/artifact/shared_handle.h"

namespace velto::i18n {

template <class T>
class SharedRecord {
 public:
  SharedRecord() = default;
  SharedRecord(T record) : node_(new Node{1, std::move(record)}) {}

  const T& get() const { return node_.get() != nullptr ? node_.get()->value : empty_record(); }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }

  // The record to change, made this holder's own first.
  T& edit() {
    if (node_.get() == nullptr) {
      node_ = Handle(new Node{1, T{}});
    } else if (node_.shared()) {
      node_ = Handle(new Node{1, T(node_.get()->value)});
    }
    return node_.get()->value;
  }

  // Whether both hold a share of one record (then they are also equal).
  bool shares(const SharedRecord& other) const { return node_.get() == other.node_.get(); }

  friend bool operator==(const SharedRecord& a, const SharedRecord& b) { return a.shares(b) || a.get() == b.get(); }

 private:
  struct Node {
    std::atomic<std::size_t> refs;
    T value;
  };
  static void destroy(Node* node) noexcept { delete node; }
  using Handle = SharedHandle<Node, &SharedRecord::destroy>;
  static const T& empty_record() {
    static const T empty{};
    return empty;
  }

  Handle node_;  // no block while default
};

}  // namespace velto::i18n
