#include "template_formatter/protected_ranges.h"

#include <algorithm>
#include <iterator>

namespace velto::template_formatter {

ProtectedCover::ProtectedCover(const std::vector<ProtectedRange>& ranges) {
  for (const auto& r : ranges) add(r);
}

void ProtectedCover::insert(Frontier& f, std::uint64_t start, std::uint64_t end) {
  auto after = f.upper_bound(start);
  if (after != f.begin() && std::prev(after)->second >= end) return;  // already held by one range
  for (auto it = f.lower_bound(start); it != f.end() && it->second <= end;) it = f.erase(it);
  f[start] = end;
}

std::optional<std::uint64_t> ProtectedCover::reach(const Frontier& f, std::uint64_t p, bool inclusive) {
  auto it = inclusive ? f.upper_bound(p) : f.lower_bound(p);
  if (it == f.begin()) return std::nullopt;
  return std::prev(it)->second;
}

void ProtectedCover::add(const ProtectedRange& range) {
  insert(all_, range.start, range.end);
  if (!range.from_skip) insert(regions_, range.start, range.end);
}

bool ProtectedCover::overlaps(std::uint64_t start, std::uint64_t end) const {
  auto r = reach(all_, end, false);
  return r && *r > start;
}

bool ProtectedCover::contains(std::uint64_t start, std::uint64_t end) const {
  auto r = reach(all_, start, true);
  return r && *r >= end;
}

bool ProtectedCover::holds_position(std::uint64_t p) const {
  auto r = reach(all_, p, true);
  if (r && *r > p) return true;
  auto region = reach(regions_, p, true);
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
