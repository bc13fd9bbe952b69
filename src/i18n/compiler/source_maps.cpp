#include "i18n/compiler/source_maps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "i18n/compiler/line_index.h"
#include "i18n/number/profile_lookup.h"
#include "text/utf8.h"

namespace velto::i18n {
namespace {

constexpr std::uint64_t kSeparator = 3;  // " = "

}  // namespace

namespace {

// Eight bytes of `text` from `at` as a big-endian number, zeros past its
// end: numbers compare as the bytes do.
std::uint64_t big_endian_word(std::string_view text, std::size_t at) {
  std::uint64_t word = 0;
  for (std::size_t i = at; i < at + 8; ++i) {
    word = (word << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
  }
  return word;
}

}  // namespace

BundleJoin::BundleJoin(BundleLineMap& lines) {
  order_.reserve(lines.size());
  for (auto& entry : lines) {
    size_ += entry.first.size() + kSeparator + entry.second.text.size() + 1;
    order_.push_back(Order{big_endian_word(entry.first, 0), big_endian_word(entry.first, 8), &entry});
  }
}

void BundleJoin::sort() {
  // Sorted by the first sixteen bytes of the id as two numbers, then the
  // whole id where those tie: the ids share a long prefix, which a string
  // comparison would walk at every step.
  std::sort(order_.begin(), order_.end(), [](const Order& a, const Order& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return a.entry->first < b.entry->first;
  });
}

std::string BundleJoin::text() {
  // Sized once and filled in place: four appends per line would check the
  // capacity four times.
  std::string joined(size_, '\n');
  char* out = joined.data();
  const auto put = [&out](std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
  };
  for (const Order& item : order_) {
    BundleLine& line = item.entry->second;
    line.offset = static_cast<std::uint64_t>(out - joined.data());
    put(item.entry->first);
    put(" = ");
    put(line.text);
    ++out;  // the line feed the fill left there
    line.text = {};
  }
  std::vector<Order>().swap(order_);
  return joined;
}

std::optional<I18nError> check_format_operation(const FormatRegistrySpec& registry, std::string_view kind,
                                                std::string_view detail) {
  if (kind == "datetime") {
    return I18nError::make(
        I18nErrorCode::FormatUnratified,
        "DATETIME in Fluent messages is not available until time-zone conversion and browser parity are checked");
  }
  if (kind == "number") {
    auto found = number::lookup_number_profile(registry, detail);
    if (!found) return std::move(found.error());
  }
  return std::nullopt;
}

bool generated_range_valid(std::string_view text, std::uint64_t start, std::uint64_t end) {
  return start <= end && end <= text.size() && utf8::is_char_boundary(text, start) && utf8::is_char_boundary(text, end);
}

std::size_t PendingSourceMaps::KeyHash::operator()(std::size_t index) const {
  const PendingSourceMapEntry& e = (*entries)[index];
  std::size_t h = std::hash<const void*>{}(e.line);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string_view>{}(e.authored().path));
  mix(std::hash<const void*>{}(&e.kind()));
  mix(e.authored_start);
  mix(e.authored_end);
  mix(e.pattern_start);
  mix(e.pattern_end);
  return h;
}

// The line node stands for the generated locale and the internal id.
bool PendingSourceMaps::KeyEqual::operator()(std::size_t a, std::size_t b) const {
  const PendingSourceMapEntry& x = (*entries)[a];
  const PendingSourceMapEntry& y = (*entries)[b];
  return x.line == y.line && &x.kind() == &y.kind() && x.authored_start == y.authored_start &&
         x.authored_end == y.authored_end && x.pattern_start == y.pattern_start && x.pattern_end == y.pattern_end &&
         (x.origin == y.origin || x.authored().path == y.authored().path);
}

const PendingSourceOrigin* PendingSourceMaps::origin(const std::string& locale, const CheckedCatalog& catalog,
                                                     std::string_view kind) {
  const OriginPlace place(&locale, &catalog);
  if (last_origins_ == nullptr || place != last_place_) {
    last_origins_ = &origins_by_place_[place];
    last_place_ = place;
  }
  for (const PendingSourceOrigin* known : *last_origins_) {
    if (*known->kind == kind) return known;
  }
  const PendingSourceOrigin* made = &origins_.emplace_back(PendingSourceOrigin{&locale, &catalog, intern(kind)});
  last_origins_->push_back(made);
  return made;
}

namespace {

// An offset of a pending record; past 32 bits (a lowered pattern of 4 GiB)
// the compile is refused as too large.
std::uint32_t narrow_offset(std::uint64_t offset) {
  if (offset > UINT32_MAX) throw std::length_error("compiled pattern longer than 4 GiB");
  return static_cast<std::uint32_t>(offset);
}

}  // namespace

PendingSourceMaps::PendingSourceMaps() : seen_(0, KeyHash{&entries_}, KeyEqual{&entries_}) {}

bool PendingSourceMaps::repeats_earlier(std::size_t index, std::size_t call_begin, bool fresh_line) {
  constexpr std::size_t kLinearRecords = 16;
  if (!indexed_ && fresh_line && index - call_begin <= kLinearRecords) {
    const KeyEqual equal{&entries_};
    for (std::size_t i = call_begin; i < index; ++i) {
      if (equal(i, index)) return true;
    }
    return false;
  }
  if (!indexed_) {
    seen_.reserve(entries_.size() * 2);
    for (std::size_t i = 0; i < index; ++i) seen_.insert(i);
    indexed_ = true;
  }
  return !seen_.insert(index).second;
}

void PendingSourceMaps::collect(const LoweredPattern& lowered, std::string_view output,
                                const BundleLines::value_type& bundle, const BundleLineMap::value_type& line,
                                const CheckedCatalog& catalog) {
  const std::size_t call_begin = entries_.size();
  const bool fresh_line = !line.second.collected;
  line.second.collected = true;
  for (const GeneratedOperation& operation : lowered.operations) {
    PendingSourceMapEntry entry;
    entry.line = &line;
    entry.origin = origin(bundle.first, catalog, operation.kind);
    entry.authored_start = narrow_offset(operation.authored_start);
    entry.authored_end = narrow_offset(operation.authored_end);
    entry.pattern_start = narrow_offset(operation.generated_start);
    entry.pattern_end = narrow_offset(operation.generated_end);
    entries_.push_back(entry);
    if (repeats_earlier(entries_.size() - 1, call_begin, fresh_line)) {
      entries_.pop_back();
      continue;
    }
    entries_.back().output = intern(output);
    if (operation.detail) entries_.back().detail = intern(*operation.detail);
  }
}

I18nResult<std::vector<SourceMapEntry>> resolve_source_maps(const std::deque<PendingSourceMapEntry>& pending,
                                                            const ArtifactTexts& artifacts,
                                                            const FormatRegistrySpec& registry,
                                                            CatalogLineIndexes& authored_lines) {
  // Records come mostly locale by locale: the text found last is tried first.
  const std::string* text_locale = nullptr;
  const std::string* last_text = nullptr;
  const auto text_of = [&](const PendingSourceMapEntry& record) -> const std::string* {
    if (&record.generated_locale() == text_locale) return last_text;
    const auto found = artifacts.find(record.generated_locale());
    text_locale = &record.generated_locale();
    last_text = found == artifacts.end() ? nullptr : &found->second;
    return last_text;
  };
  // Where the entry's pattern starts in the joined text.
  const auto pattern_base = [](const PendingSourceMapEntry& record) {
    return record.line->second.offset + record.line->first.size() + kSeparator;
  };

  // The locales ranked once, so that the sort compares numbers.
  std::unordered_map<const std::string*, std::uint32_t> locale_ranks;
  for (const PendingSourceMapEntry& record : pending) locale_ranks.emplace(&record.generated_locale(), 0);
  std::vector<const std::string*> locales;
  locales.reserve(locale_ranks.size());
  for (const auto& entry : locale_ranks) locales.push_back(entry.first);
  std::sort(locales.begin(), locales.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  for (std::size_t i = 0; i < locales.size(); ++i) {
    const bool same = i > 0 && *locales[i] == *locales[i - 1];
    locale_ranks[locales[i]] = same ? locale_ranks[locales[i - 1]] : static_cast<std::uint32_t>(i);
  }

  // One line index per text, built on first use.
  std::unordered_map<const char*, std::unique_ptr<LineIndex>> indexes;
  const auto index_of = [&](std::string_view text) -> const LineIndex& {
    std::unique_ptr<LineIndex>& slot = indexes[text.data()];
    if (!slot) slot = std::make_unique<LineIndex>(text);
    return *slot;
  };
  // The records point at lines and catalogs: one shared copy of each for
  // all the maps that name it. Their interned texts are shares already.
  std::unordered_map<const void*, SharedString> shared;
  // Records mostly repeat the locale, path and id of the one before: the
  // key met last is tried before the map.
  struct Last {
    const void* key = nullptr;
    const SharedString* share = nullptr;
  };
  const auto share = [&shared](const void* key, std::string_view text, Last& last) -> const SharedString& {
    if (last.key == key) return *last.share;
    auto [at, inserted] = shared.try_emplace(key);
    if (inserted) at->second = SharedString(text);
    last = Last{key, &at->second};  // a node, which stays put
    return at->second;
  };
  Last last_path, last_locale;

  // Every map is made in record order, where the records, their lines and
  // their interned texts lie about as they were made; only the finished
  // maps are then put in order. Each record's sort key holds what the
  // order reads, so the sort never goes back to the records.
  // 32 bytes: the record number and both starts take 32 bits, as the
  // records' offsets do.
  struct SortKey {
    std::uint32_t locale;
    std::uint32_t record;
    std::uint64_t line;  // a bundle's lines were joined in ascending internal id
    const std::string* path;
    std::uint32_t authored_start;
    std::uint32_t pattern_start;
  };
  if (pending.size() > UINT32_MAX) throw std::length_error("too many source maps");
  std::vector<SortKey> keys;
  keys.reserve(pending.size());
  std::vector<SourceMapEntry> maps;
  maps.reserve(pending.size());
  const std::string* ranked_locale = nullptr;
  std::uint32_t rank = 0;
  const std::string* generated_text = nullptr;
  const LineIndex* generated_lines = nullptr;
  for (const PendingSourceMapEntry& record : pending) {
    const std::string_view detail_text = record.detail == nullptr ? std::string_view() : record.detail->view();
    if (auto error = check_format_operation(registry, record.kind(), detail_text)) return std::move(*error);
    const std::string* text = text_of(record);
    if (text == nullptr) {
      return I18nError::make(I18nErrorCode::InternalSourceMap,
                             "generated entry " + std::string(record.line->first) + " is missing");
    }
    const std::uint64_t start = pattern_base(record) + record.pattern_start;
    const std::uint64_t end = pattern_base(record) + record.pattern_end;
    if (!generated_range_valid(*text, start, end)) {
      return I18nError::make(I18nErrorCode::InternalSourceMap, "generated operation range " + std::to_string(start) +
                                                                   ".." + std::to_string(end) + " is invalid");
    }
    if (&record.generated_locale() != ranked_locale) {
      ranked_locale = &record.generated_locale();
      rank = locale_ranks[ranked_locale];
    }
    const CheckedCatalog& catalog = record.authored();
    keys.push_back(SortKey{rank, static_cast<std::uint32_t>(maps.size()), record.line->second.offset, &catalog.path,
                           record.authored_start, record.pattern_start});
    const LineIndex* known = authored_lines.find(catalog);
    const LineColumn authored = (known != nullptr ? *known : index_of(catalog.source)).at(record.authored_start);
    if (text != generated_text) {
      generated_text = text;
      generated_lines = &index_of(*text);
    }
    const LineColumn generated = generated_lines->at(start);
    std::optional<SharedString> detail;
    if (record.detail != nullptr) detail = *record.detail;
    // The line's own share of its id (its key), which the manifest entries hold too.
    maps.push_back(SourceMapEntry{*record.output, record.line->first, share(&catalog, catalog.path, last_path),
                                  record.authored_start, record.authored_end, authored.line, authored.column,
                                  share(&record.generated_locale(), record.generated_locale(), last_locale), start, end,
                                  generated.line, generated.column, record.kind(), std::move(detail)});
  }

  // Generated locale, internal id, authored path, authored start, then
  // generated start (within one id, the pattern offset orders alike);
  // within one locale the line offset orders as the id does. Equal keys
  // keep record order through the record number, so the sort needs no
  // buffer of half the keys as a stable one would, at the compile's
  // largest moment.
  std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    if (a.locale != b.locale) return a.locale < b.locale;
    if (a.line != b.line) return a.line < b.line;
    if (a.path != b.path && *a.path != *b.path) return *a.path < *b.path;
    if (a.authored_start != b.authored_start) return a.authored_start < b.authored_start;
    if (a.pattern_start != b.pattern_start) return a.pattern_start < b.pattern_start;
    return a.record < b.record;
  });
  // The maps moved into that order in place, one cycle of the permutation
  // at a time; a key whose record is placed is marked by its own place.
  for (std::size_t at = 0; at < keys.size(); ++at) {
    if (keys[at].record == at) continue;
    SourceMapEntry held = std::move(maps[at]);
    std::size_t to = at;
    while (keys[to].record != at) {
      const std::size_t from = keys[to].record;
      maps[to] = std::move(maps[from]);
      keys[to].record = static_cast<std::uint32_t>(to);
      to = from;
    }
    maps[to] = std::move(held);
    keys[to].record = static_cast<std::uint32_t>(to);
  }
  return maps;
}

}  // namespace velto::i18n
