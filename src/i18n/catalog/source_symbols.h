// Definitions and references of a catalog source, with byte ranges, for
// editors (the analyze_source document).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fluent/ast.h"
#include "json/writer.h"

namespace velto::i18n {

struct SourceSymbol {
  std::string kind;  // "message", "attribute" or "term"
  std::string token;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const SourceSymbol&, const SourceSymbol&) = default;
};

// Appends a symbol for each message and term reference of the pattern, in
// walk order. Variable references are never listed.
void collect_pattern_references(const fluent::Pattern& pattern, std::vector<SourceSymbol>& out);

// Stable sort by start, then end, then token (byte-wise).
void sort_source_symbols(std::vector<SourceSymbol>& symbols);

// Writes `key` and the array of symbols as a member of the object being written.
void write_source_symbols(json::Writer& writer, std::string_view key, const std::vector<SourceSymbol>& symbols);

}  // namespace velto::i18n
