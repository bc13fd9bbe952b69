// The names under which compiled entries stand in a bundle locale's text.
// They depend only on where a definition comes from, never on its text, so
// editing a message keeps its id; both forms are Fluent identifiers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "i18n/compiler/graph_model.h"

namespace velto::i18n {

// "velto-" and 20 hex digits of the SHA-256 of "v1", bundle locale, output
// name, package, layer and path, joined by NUL bytes.
std::string output_internal_id(std::string_view bundle_locale, const OutputKey& output, const CheckedCatalog& catalog);

// "velto-term-" and 20 hex digits, the same digest with "v1-term" and the
// term id (without its hyphen) in place of "v1" and the output name.
std::string private_term_id(std::string_view bundle_locale, std::string_view term_id, const CheckedCatalog& catalog);

// Room for either id: the compiler makes one per compiled entry, and
// writing it here spares a string of its own.
using InternalIdBuffer = std::array<char, 32>;
// The same ids written into `out`, viewed there.
std::string_view output_internal_id(std::string_view bundle_locale, const OutputKey& output,
                                    const CheckedCatalog& catalog, InternalIdBuffer& out);
std::string_view private_term_id(std::string_view bundle_locale, std::string_view term_id,
                                 const CheckedCatalog& catalog, InternalIdBuffer& out);

// "exact-" and the 64 hex digits of the SHA-256 of a canonical decimal: the
// variant key that stands for an exact numeric key in a plural select.
std::string exact_variant_key(std::string_view canonical_value);

}  // namespace velto::i18n
