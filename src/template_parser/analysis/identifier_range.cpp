/*
 * Orders identifier occurrences in place by position and then name, and can remove exact repeats.
 */
#include "template_parser/analysis/identifier_range.h"

#include <algorithm>

namespace velto::template_parser {

void sort_identifier_ranges(std::vector<IdentifierRange>& ranges, bool drop_duplicates) {
  if (ranges.size() < 2) return;
  std::stable_sort(ranges.begin(), ranges.end(), [](const IdentifierRange& a, const IdentifierRange& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    return a.name < b.name;  // std::string compares bytes; a prefix sorts first
  });
  // std::unique removes adjacent repeats only; the sort compares every field, so equal ranges are
  // neighbours by now.
  if (drop_duplicates) ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
}

}  // namespace velto::template_parser
