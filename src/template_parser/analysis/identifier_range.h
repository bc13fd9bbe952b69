#pragma once
// Records that the browser and component analyses return.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velto::template_parser {

// One occurrence of a free identifier: its name (escapes decoded) and its
// half-open byte range in the analysed text.
struct IdentifierRange {
  std::string name;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const IdentifierRange&) const = default;
};

// One field destructured from an initializer's first parameter, with the
// spans of every reference to its binding.
struct ComponentSourceFact {
  std::string key;
  std::string local;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  bool operator==(const ComponentSourceFact&) const = default;
};

// One direct write to the component scope: the property name, the span of
// the key as written and the span of the assigned value.
struct ScopeWrite {
  std::string name;
  std::uint64_t key_start = 0;
  std::uint64_t key_end = 0;
  std::uint64_t value_start = 0;
  std::uint64_t value_end = 0;
  bool operator==(const ScopeWrite&) const = default;
};

// Stable sort by start, end, then name bytewise; optionally drop repeats.
void sort_identifier_ranges(std::vector<IdentifierRange>& ranges, bool drop_duplicates);

}  // namespace velto::template_parser
