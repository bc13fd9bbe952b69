// The matched rules of one grammar run, kept in one flat arena in pre-order:
// a pair is followed by its whole subtree, so failing rules roll back with a
// single truncate and walking needs no per-pair allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "template_parser/grammar/rule.h"

namespace velto::template_parser::grammar {

// 16 bytes: grammar inputs are below 4 GiB (run_grammar refuses larger).
struct Pair {
  Rule rule;
  std::uint32_t start;  // byte offsets into the grammar input, half-open
  std::uint32_t end;
  std::uint32_t extent;  // pairs in this subtree, itself included
};

using PairId = std::size_t;
inline constexpr PairId kNoPair = static_cast<PairId>(-1);

class PairTree {
 public:
  std::vector<Pair>& pairs() { return pairs_; }
  const std::vector<Pair>& pairs() const { return pairs_; }
  bool empty() const { return pairs_.empty(); }

  const Pair& at(PairId id) const { return pairs_[id]; }
  Rule rule(PairId id) const { return pairs_[id].rule; }

  // The first top-level pair, or kNoPair.
  PairId first_top() const { return pairs_.empty() ? kNoPair : 0; }
  PairId next_top(PairId id) const {
    PairId next = id + pairs_[id].extent;
    return next < pairs_.size() ? next : kNoPair;
  }
  PairId first_child(PairId id) const { return pairs_[id].extent > 1 ? id + 1 : kNoPair; }
  // The sibling after `child` inside `parent`, or kNoPair.
  PairId next_sibling(PairId parent, PairId child) const {
    PairId next = child + pairs_[child].extent;
    return next < parent + pairs_[parent].extent ? next : kNoPair;
  }

  // Iterates the inner pairs of one pair.
  class Children {
   public:
    Children(const PairTree& t, PairId parent) : t_(t), parent_(parent) {}
    class iterator {
     public:
      iterator(const PairTree* t, PairId parent, PairId cur) : t_(t), parent_(parent), cur_(cur) {}
      PairId operator*() const { return cur_; }
      iterator& operator++() {
        cur_ = t_->next_sibling(parent_, cur_);
        return *this;
      }
      bool operator!=(const iterator& o) const { return cur_ != o.cur_; }
      bool operator==(const iterator& o) const { return cur_ == o.cur_; }

     private:
      const PairTree* t_;
      PairId parent_;
      PairId cur_;
    };
    iterator begin() const { return iterator(&t_, parent_, t_.first_child(parent_)); }
    iterator end() const { return iterator(&t_, parent_, kNoPair); }

   private:
    const PairTree& t_;
    PairId parent_;
  };
  Children children(PairId id) const { return Children(*this, id); }

 private:
  std::vector<Pair> pairs_;
};

}  // namespace velto::template_parser::grammar
