// The per-catalog check: bidi controls, Fluent syntax, Junk and duplicate
// ids, the first problem ending the check as a located I18nError.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fluent/ast.h"
#include "i18n/catalog/sorted_map.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

struct ParsedCatalog {
  // Where the nodes of the messages and terms live: destroyed last.
  std::shared_ptr<fluent::NodeArena> nodes;
  std::string digest;  // SHA-256 of the source, 64 lowercase hex digits
  // The whole text parsed (the buffer every leaf shares); empty for a parse
  // read back from JSON.
  fluent::SourceSpanText source;
  // By id, one array each: a catalog is cached whole, so no node per entry.
  SortedMap<fluent::Message> messages;
  SortedMap<fluent::Term> terms;  // keyed without the hyphen
};

// Whether `parsed` is the check of exactly this text (equal digests). A parse
// keeps the text it read, and comparing that costs less than hashing the new
// text; only a parse read back without its text is compared by digest.
bool is_parse_of(const ParsedCatalog& parsed, std::string_view source);

// Reads the catalog's `path` (a label in findings) and `source`.
I18nResult<ParsedCatalog> check_catalog_source(const CatalogSpec& catalog);
I18nResult<ParsedCatalog> check_catalog_source(std::string_view path, std::string_view source);
// The same on a text already in a shared buffer (new_shared_source), which
// the parse keeps instead of a copy.
I18nResult<ParsedCatalog> check_catalog_source(std::string_view path, fluent::SourceSpanText source);
// The same checks for a caller that only walks the messages and terms (the
// editor's analysis): no attribute index is built (find scans) and no
// digest is taken (`digest` stays empty).
I18nResult<ParsedCatalog> check_catalog_source_to_walk(const CatalogSpec& catalog);

// Records the identifier range of every parsed message in the catalog's
// definition_ranges, for locating later message-level findings.
void fill_definition_ranges(const ParsedCatalog& parsed, CatalogSpec& catalog);

// The first string literal of the pattern whose decoded value holds a bidi
// control, located with its quotes in `source` (a literal that cannot be
// located there is passed over); `id` is the message id, or "-" and the
// term id.
std::optional<I18nError> check_decoded_bidi(const fluent::Pattern& pattern, const CatalogSpec& catalog,
                                            std::string_view id);
std::optional<I18nError> check_decoded_bidi(const fluent::Pattern& pattern, std::string_view path,
                                            std::string_view source, std::string_view id);

}  // namespace velto::i18n
