// Questions about protected ranges answered in logarithmic time: does a span
// overlap one, does one contain it, is a position inside one. Only the
// ranges that no other range contains are kept, ordered by start; their ends
// then rise with their starts, so the last range starting before a point
// reaches farthest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "template_formatter/plan.h"

namespace velto::template_formatter {

class ProtectedCover {
 public:
  ProtectedCover() = default;
  explicit ProtectedCover(const std::vector<ProtectedRange>& ranges);

  void add(const ProtectedRange& range);
  // Some range r with r.start < end and start < r.end (for an empty span,
  // a range strictly around the position).
  bool overlaps(std::uint64_t start, std::uint64_t end) const;
  // Some single range holds all of [start, end).
  bool contains(std::uint64_t start, std::uint64_t end) const;
  // start <= p < end, or p == end of a range that is not a 'fmt: skip' target.
  bool holds_position(std::uint64_t p) const;
  // An edit span touches a range: a position test when empty, else overlap.
  bool touches(std::uint64_t start, std::uint64_t end) const {
    return start == end ? holds_position(start) : overlaps(start, end);
  }

 private:
  // Start -> end. Ranges mostly come in order of their starts (the walk
  // goes through the text in order), or somewhat behind (the ranges inside
  // the elements of a disabled body come after the body's own): those go
  // into a sorted list, moving at most kNearEnd of its last ranges, a few
  // kilobytes, about what a tree insertion costs. From the first that lands
  // farther back, the list moves into a search tree, so that no order of
  // ranges costs more than that or logarithmic time each.
  class Frontier {
   public:
    void insert(std::uint64_t start, std::uint64_t end);
    // The farthest end among ranges starting at or before (or strictly before) p.
    std::optional<std::uint64_t> reach(std::uint64_t p, bool inclusive) const;

   private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sorted_;
    std::map<std::uint64_t, std::uint64_t> tree_;
    bool in_tree_ = false;
    static constexpr std::size_t kNearEnd = 256;
  };

  Frontier all_;
  Frontier regions_;  // only the ranges that are not 'fmt: skip' targets
};

// Sorted by (start, end) and merged: touching or overlapping ranges fold
// into one, the later end bringing its from_skip, equal ends and-ing it.
std::vector<ProtectedRange> sort_and_merge(std::vector<ProtectedRange> ranges);

}  // namespace velto::template_formatter
