// The generated operations of a compile mapped back to their authored
// source: collected while entries are lowered (first record of a key wins),
// then resolved against the joined artifact texts, format-checked, located
// and sorted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/pattern_lowering.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// The artifact text of one bundle locale and where each entry's line
// starts in it, recorded while joining: an entry is never searched for, so
// a text that holds another entry's id cannot move its map.
struct JoinedBundle {
  std::string text;
  std::unordered_map<std::string, std::uint64_t, TextHash, std::equal_to<>> line_offsets;  // internal id -> offset
};

// The lines of one bundle locale in ascending internal id, nothing between.
JoinedBundle join_bundle_lines(const std::map<std::string, std::string, std::less<>>& lines);

// DATETIME is not available yet; a number operation's profile must exist.
std::optional<I18nError> check_format_operation(const FormatRegistrySpec& registry, std::string_view kind,
                                                const std::optional<std::string>& detail);

// start <= end, both on character boundaries of `text`.
bool generated_range_valid(std::string_view text, std::uint64_t start, std::uint64_t end);

// By generated locale, internal id, authored path, authored start,
// generated start; stable.
void sort_source_maps(std::vector<SourceMapEntry>& entries);

class PendingSourceMaps {
 public:
  // One record per operation of a lowered entry, in operation order; a
  // record whose key was collected before is dropped. Records refer to the
  // catalog's source, which must outlive them.
  void collect(const LoweredPattern& lowered, std::string_view output, std::string_view internal_id,
               const CheckedCatalog& catalog, std::string_view generated_locale);

  const std::vector<PendingSourceMapEntry>& entries() const { return entries_; }

 private:
  using Key = std::tuple<std::string, std::string, std::string, std::string, std::uint64_t, std::uint64_t,
                         std::uint64_t, std::uint64_t>;
  std::vector<PendingSourceMapEntry> entries_;
  std::set<Key> seen_;
};

// Format checks in record order, then the generated ranges and the lines
// and columns of both sides, sorted.
I18nResult<std::vector<SourceMapEntry>> resolve_source_maps(
    const std::vector<PendingSourceMapEntry>& pending, const std::map<std::string, JoinedBundle, std::less<>>& bundles,
    const FormatRegistrySpec& registry);

}  // namespace velto::i18n
