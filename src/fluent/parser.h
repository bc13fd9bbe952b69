// parse_ftl_source: a whole Fluent text into the source tree, never failing
// as a whole: an entry that does not parse becomes Junk plus one error.
// outline_ftl_source reads the text the same way but keeps only where each
// message and term is, and parse_ftl_entry builds one of them later.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fluent/ast.h"
#include "fluent/node_arena.h"
#include "fluent/source_span.h"
#include "fluent/syntax_error.h"

namespace velto::fluent {

struct ParseResult {
  Resource resource;
  std::vector<FtlSyntaxError> errors;  // one per Junk entry, in source order
};

// Whether a long attribute list gets the index that AttributeList::find
// searches; without it find scans, so a caller that only walks the lists
// saves building it.
enum class AttributeIndex { built, skipped };

// `source` spans a whole text (as made by new_shared_source); every leaf of
// the result is a subspan of it and every range a byte offset into it.
ParseResult parse_ftl_source(const SourceSpanText& source, AttributeIndex index = AttributeIndex::built);

// One message or term of a text, as much as a bundle needs before its nodes.
struct EntryOutline {
  std::uint32_t start = 0;  // its bytes in the text, a comment before it not included
  std::uint32_t end = 0;
  std::uint32_t id_size = 0;  // the id starts at `start`, after the hyphen of a term
  bool term = false;
  bool has_value = false;  // a term always has one
};

struct OutlineResult {
  std::vector<EntryOutline> entries;   // messages and terms in source order
  std::vector<FtlSyntaxError> errors;  // those of parse_ftl_source
};

// The messages and terms that parse_ftl_source finds, and its errors, with
// the nodes of only a few entries alive at any time.
OutlineResult outline_ftl_source(const SourceSpanText& source);

// The entry of one outline of `source` (the text it was outlined from)
// parsed alone, its lists and boxes in `nodes`: the nodes parse_ftl_source
// builds for it, leaves sharing the buffer of `source`, except that no
// comment is attached. nullopt when those bytes are not that one entry.
std::optional<Entry> parse_ftl_entry(const SourceSpanText& source, const EntryOutline& outline, NodeArena& nodes);

}  // namespace velto::fluent
