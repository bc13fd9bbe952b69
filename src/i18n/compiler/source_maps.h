// The generated operations of a compile mapped back to their authored
// source: collected while entries are lowered (first record of a key wins),
// then resolved against the joined artifact texts, format-checked, located
// and sorted.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/artifact/shared_string.h"
#include "i18n/compiler/catalog_line_indexes.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/pattern_lowering.h"
#include "i18n/compiler/stable_node_map.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// One compiled entry of a bundle locale: its pattern text until the bundle
// is joined, then where its line ("id = pattern\n") starts in the joined
// text. Nodes stay put, so pending records point at them; an entry is
// never searched for, so a text that holds another entry's id cannot move
// its map.
struct BundleLine {
  // Views a copy its owner keeps until the join (the assembly's arena of
  // the bundle's texts: one block per many lines, not a heap string each).
  std::string_view text;
  std::uint64_t offset = 0;
  // Set once PendingSourceMaps has collected records for the line: the
  // collection's bookkeeping, not part of the line.
  mutable bool collected = false;
};
// Internal id -> line; hashed while the lines come in (the ids are digests,
// so order would cost a comparison of their long common prefix at every
// level), sorted once when joined. The key is the id's share, which the
// manifest entries and source maps that name the line hold too; it is
// looked up by any text.
using BundleLineMap = StableNodeMap<SharedString, BundleLine, TextHash>;
using BundleLines = std::map<std::string, BundleLineMap, std::less<>>;  // bundle locale -> its lines

// Joins a bundle's lines ("id = text\n") in ascending internal id, nothing
// between, in steps: made, it holds the order of the lines; `sort` puts
// them in order without asking the allocator for anything, so it can run
// while another thread walks the heap; `text` then copies them into a text
// of its own size, records each line's offset, lets go of each line's text
// (the owner of the texts may free them once it returns) and lets the
// order go.
class BundleJoin {
 public:
  explicit BundleJoin(BundleLineMap& lines);
  void sort();
  std::string text();

 private:
  struct Order {
    std::uint64_t high;  // the id's first sixteen bytes, big-endian
    std::uint64_t low;
    BundleLineMap::value_type* entry;
  };
  std::vector<Order> order_;
  std::size_t size_ = 0;
};

// Where a run of pending records comes from: the bundle locale they were
// generated in, the catalog they were authored in and the operation's
// kind. A compile has a handful of these, which its records share.
struct PendingSourceOrigin {
  const std::string* generated_locale = nullptr;  // a key of BundleLines
  const CheckedCatalog* authored = nullptr;       // path and source
  const SharedString* kind = nullptr;             // interned
};

// One generated operation awaiting resolution into a SourceMapEntry. The
// pointers refer to the assembly's bundle lines and the graph's catalogs,
// which outlive it. A compile keeps one per operation until the end, so it
// is kept small: the offsets take 32 bits (a source, and so one of its
// patterns' authored ranges, is under 4 GiB; a lowered pattern past that
// is refused as too large) and the rest is shared.
struct PendingSourceMapEntry {
  const BundleLineMap::value_type* line = nullptr;  // internal id and its line
  const PendingSourceOrigin* origin = nullptr;      // owned by PendingSourceMaps
  const SharedString* output = nullptr;             // interned by PendingSourceMaps
  const SharedString* detail = nullptr;             // interned; nullptr when there is none
  std::uint32_t authored_start = 0;
  std::uint32_t authored_end = 0;
  std::uint32_t pattern_start = 0;  // relative to the lowered pattern text
  std::uint32_t pattern_end = 0;

  const std::string& generated_locale() const { return *origin->generated_locale; }
  const CheckedCatalog& authored() const { return *origin->authored; }
  const SharedString& kind() const { return *origin->kind; }
};

// DATETIME is not available yet; a number operation's profile must exist.
// An absent detail reads as "".
std::optional<I18nError> check_format_operation(const FormatRegistrySpec& registry, std::string_view kind,
                                                std::string_view detail);

// start <= end, both on character boundaries of `text`.
bool generated_range_valid(std::string_view text, std::uint64_t start, std::uint64_t end);

class PendingSourceMaps {
 public:
  PendingSourceMaps();

  // One record per operation of a lowered entry, in operation order; a
  // record whose key (locale, id, path, kind and both ranges) was collected
  // before is dropped. `line` is the entry's node in `bundle`'s lines.
  void collect(const LoweredPattern& lowered, std::string_view output, const BundleLines::value_type& bundle,
               const BundleLineMap::value_type& line, const CheckedCatalog& catalog);

  const std::deque<PendingSourceMapEntry>& entries() const { return entries_; }

 private:
  // The output names, kinds and details the records point at, each
  // already the share that the resolved maps hold.
  const SharedString* intern(std::string_view text) { return &texts_.share(text); }
  // The origin of a record of `kind`, made once.
  const PendingSourceOrigin* origin(const std::string& locale, const CheckedCatalog& catalog, std::string_view kind);

  struct KeyHash {
    const std::deque<PendingSourceMapEntry>* entries;
    std::size_t operator()(std::size_t index) const;
  };
  struct KeyEqual {
    const std::deque<PendingSourceMapEntry>* entries;
    bool operator()(std::size_t a, std::size_t b) const;
  };

  // Whether entries_[index] repeats a record collected before it.
  bool repeats_earlier(std::size_t index, std::size_t call_begin, bool fresh_line);

  std::deque<PendingSourceMapEntry> entries_;  // no copies as it grows
  // Indexes into entries_, built only once a line is collected a second
  // time (or one call brings many records): a record can repeat only one
  // of its own line, and a line met for the first time has none but those
  // of the same call.
  std::unordered_set<std::size_t, KeyHash, KeyEqual> seen_;
  bool indexed_ = false;
  SharedStringPool texts_;
  std::deque<PendingSourceOrigin> origins_;  // stay put as more come
  // (locale, catalog) -> its origins, one per kind; the one collected last
  // kept at hand.
  using OriginPlace = std::pair<const std::string*, const CheckedCatalog*>;
  std::map<OriginPlace, std::vector<const PendingSourceOrigin*>> origins_by_place_;
  OriginPlace last_place_;
  std::vector<const PendingSourceOrigin*>* last_origins_ = nullptr;
};

// Format checks in record order, then the generated ranges and the lines
// and columns of both sides, sorted.
// `artifacts` holds the joined text of every bundle locale the records
// name, whose lines carry their offsets. `authored` indexes the sources
// of the graph the records point into; a catalog outside it is indexed
// here.
I18nResult<std::vector<SourceMapEntry>> resolve_source_maps(const std::deque<PendingSourceMapEntry>& pending,
                                                            const ArtifactTexts& artifacts,
                                                            const FormatRegistrySpec& registry,
                                                            CatalogLineIndexes& authored);

}  // namespace velto::i18n
