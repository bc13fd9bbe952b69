#include "template_formatter/protected_ranges.h"

#include <algorithm>
#include <iterator>

namespace velto::template_formatter {

ProtectedCover::ProtectedCover(const std::vector<ProtectedRange>& ranges) {
  for (const auto& r : ranges) add(r);
}

void ProtectedCover::Frontier::insert(std::uint64_t start, std::uint64_t end) {
  if (!in_tree_) {
    using Range = std::pair<std::uint64_t, std::uint64_t>;
    // The first range starting after `start`; the one before it reaches
    // farthest of those starting at or before it.
    auto after = std::partition_point(sorted_.begin(), sorted_.end(), [&](const Range& r) { return r.first <= start; });
    if (after != sorted_.begin() && std::prev(after)->second >= end) return;  // already held by one range
    // A range a little out of order goes in its place: only those near the
    // end of the list move.
    if (static_cast<std::size_t>(sorted_.end() - after) <= kNearEnd) {
      // Ends rise with starts: the ranges this one holds follow each other.
      auto held = std::partition_point(sorted_.begin(), after, [&](const Range& r) { return r.first < start; });
      auto past = held;
      while (past != sorted_.end() && past->second <= end) ++past;
      if (past != held) {
        *held = Range{start, end};
        sorted_.erase(held + 1, past);
      } else {
        sorted_.insert(held, Range{start, end});
      }
      return;
    }
    tree_.insert(sorted_.begin(), sorted_.end());
    sorted_ = {};
    in_tree_ = true;
  }
  auto after = tree_.upper_bound(start);
  if (after != tree_.begin() && std::prev(after)->second >= end) return;  // already held by one range
  for (auto it = tree_.lower_bound(start); it != tree_.end() && it->second <= end;) it = tree_.erase(it);
  tree_[start] = end;
}

std::optional<std::uint64_t> ProtectedCover::Frontier::reach(std::uint64_t p, bool inclusive) const {
  if (in_tree_) {
    auto it = inclusive ? tree_.upper_bound(p) : tree_.lower_bound(p);
    if (it == tree_.begin()) return std::nullopt;
    return std::prev(it)->second;
  }
  // The first range starting after p (at or after p when not inclusive).
  auto it = std::partition_point(sorted_.begin(), sorted_.end(), [&](const std::pair<std::uint64_t, std::uint64_t>& r) {
    return inclusive ? r.first <= p : r.first < p;
  });
  if (it == sorted_.begin()) return std::nullopt;
  return std::prev(it)->second;
}

void ProtectedCover::add(const ProtectedRange& range) {
  all_.insert(range.start, range.end);
  if (!range.from_skip) regions_.insert(range.start, range.end);
}

bool ProtectedCover::overlaps(std::uint64_t start, std::uint64_t end) const {
  auto r = all_.reach(end, false);
  return r && *r > start;
}

bool ProtectedCover::contains(std::uint64_t start, std::uint64_t end) const {
  auto r = all_.reach(start, true);
  return r && *r >= end;
}

bool ProtectedCover::holds_position(std::uint64_t p) const {
  auto r = all_.reach(p, true);
  if (r && *r > p) return true;
  auto region = regions_.reach(p, true);
  return region && *region >= p;
}

std::vector<ProtectedRange> sort_and_merge(std::vector<ProtectedRange> ranges) {
  std::stable_sort(ranges.begin(), ranges.end(), [](const ProtectedRange& a, const ProtectedRange& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<ProtectedRange> out;
  for (const auto& r : ranges) {
    if (out.empty() || r.start > out.back().end) {
      out.push_back(r);
      continue;
    }
    ProtectedRange& last = out.back();
    if (r.end > last.end) {
      last.end = r.end;
      last.from_skip = r.from_skip;
    } else if (r.end == last.end) {
      last.from_skip = last.from_skip && r.from_skip;
    }
  }
  return out;
}

}  // namespace velto::template_formatter
