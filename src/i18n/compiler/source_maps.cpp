#include "i18n/compiler/source_maps.h"

#include <algorithm>
#include <memory>

#include "i18n/compiler/line_index.h"
#include "i18n/number/profile_lookup.h"
#include "text/utf8.h"

namespace velto::i18n {
namespace {

constexpr std::uint64_t kSeparator = 3;  // " = "

}  // namespace

JoinedBundle join_bundle_lines(const std::map<std::string, std::string, std::less<>>& lines) {
  JoinedBundle joined;
  std::size_t size = 0;
  for (const auto& entry : lines) size += entry.second.size();
  joined.text.reserve(size);
  joined.line_offsets.reserve(lines.size());
  for (const auto& [id, line] : lines) {
    joined.line_offsets.emplace(id, joined.text.size());
    joined.text += line;
  }
  return joined;
}

std::optional<I18nError> check_format_operation(const FormatRegistrySpec& registry, std::string_view kind,
                                                const std::optional<std::string>& detail) {
  if (kind == "datetime") {
    return I18nError::make(
        "I18N_FORMAT_UNRATIFIED",
        "DATETIME in Fluent messages is not available until time-zone conversion and browser parity are checked");
  }
  if (kind == "number") {
    auto found = number::lookup_number_profile(registry, detail.value_or(std::string()));
    if (!found) return std::move(found.error());
  }
  return std::nullopt;
}

bool generated_range_valid(std::string_view text, std::uint64_t start, std::uint64_t end) {
  return start <= end && end <= text.size() && utf8::is_char_boundary(text, start) &&
         utf8::is_char_boundary(text, end);
}

void sort_source_maps(std::vector<SourceMapEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const SourceMapEntry& a, const SourceMapEntry& b) {
    return std::tie(a.generated_locale, a.internal_id, a.authored_path, a.authored_start, a.generated_start) <
           std::tie(b.generated_locale, b.internal_id, b.authored_path, b.authored_start, b.generated_start);
  });
}

void PendingSourceMaps::collect(const LoweredPattern& lowered, std::string_view output, std::string_view internal_id,
                                const CheckedCatalog& catalog, std::string_view generated_locale) {
  for (const GeneratedOperation& operation : lowered.operations) {
    Key key{std::string(internal_id),     catalog.path,           std::string(generated_locale),
            operation.kind,               operation.authored_start, operation.authored_end,
            operation.generated_start,    operation.generated_end};
    if (!seen_.insert(std::move(key)).second) continue;
    PendingSourceMapEntry entry;
    entry.output = output;
    entry.internal_id = internal_id;
    entry.authored_path = catalog.path;
    entry.authored_source = catalog.source;
    entry.generated_locale = generated_locale;
    entry.kind = operation.kind;
    entry.detail = operation.detail;
    entry.authored_start = operation.authored_start;
    entry.authored_end = operation.authored_end;
    entry.pattern_start = operation.generated_start;
    entry.pattern_end = operation.generated_end;
    entries_.push_back(std::move(entry));
  }
}

I18nResult<std::vector<SourceMapEntry>> resolve_source_maps(
    const std::vector<PendingSourceMapEntry>& pending, const std::map<std::string, JoinedBundle, std::less<>>& bundles,
    const FormatRegistrySpec& registry) {
  // One line index per text, built on first use.
  std::unordered_map<const char*, std::unique_ptr<LineIndex>> indexes;
  const auto index_of = [&](std::string_view text) -> const LineIndex& {
    std::unique_ptr<LineIndex>& slot = indexes[text.data()];
    if (!slot) slot = std::make_unique<LineIndex>(text);
    return *slot;
  };
  std::vector<SourceMapEntry> maps;
  maps.reserve(pending.size());
  for (const PendingSourceMapEntry& record : pending) {
    if (auto error = check_format_operation(registry, record.kind, record.detail)) return std::move(*error);
    const auto bundle = bundles.find(record.generated_locale);
    const auto line = bundle == bundles.end() ? nullptr : &bundle->second.line_offsets;
    const auto offset = line == nullptr ? decltype(line->end()){} : line->find(record.internal_id);
    if (line == nullptr || offset == line->end()) {
      return I18nError::make("I18N_INTERNAL_SOURCE_MAP", "generated entry " + record.internal_id + " is missing");
    }
    const std::string& text = bundle->second.text;
    const std::uint64_t base = offset->second + record.internal_id.size() + kSeparator;
    const std::uint64_t start = base + record.pattern_start;
    const std::uint64_t end = base + record.pattern_end;
    if (!generated_range_valid(text, start, end)) {
      return I18nError::make("I18N_INTERNAL_SOURCE_MAP", "generated operation range " + std::to_string(start) + ".." +
                                                             std::to_string(end) + " is invalid");
    }
    const LineColumn authored = index_of(record.authored_source).at(record.authored_start);
    const LineColumn generated = index_of(text).at(start);
    maps.push_back(SourceMapEntry{record.output, record.internal_id, record.authored_path, record.authored_start,
                                  record.authored_end, authored.line, authored.column, record.generated_locale, start,
                                  end, generated.line, generated.column, record.kind, record.detail});
  }
  sort_source_maps(maps);
  return maps;
}

}  // namespace velto::i18n
