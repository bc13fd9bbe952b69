// Where a public message is authoritatively defined: its owner package's
// catalogs in the package's source locale, the best by catalog precedence.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "fluent/ast.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/output_contracts.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// True when `candidate` wins over `current` among competing catalogs:
// higher precedence, then greater layer, then greater path (byte-wise);
// of equals the later in list order, so ties go to the candidate.
bool wins_over(const CheckedCatalog& candidate, const CheckedCatalog& current);

// The catalog of `package` in `locale` that defines `message_id` (with or
// without a value) and wins by precedence; none when there is no such one.
std::optional<std::size_t> find_owner_source_catalog(const CatalogGraph& graph, std::string_view message_id,
                                                     std::string_view package, std::string_view locale);

// The owner-source catalog of a public message. I18N_UNKNOWN_PUBLIC_MESSAGE
// "message {} has no defining package", I18N_OWNER_SOURCE_MISSING "owner
// source is missing message {}".
I18nResult<std::size_t> owner_source_index(const CatalogGraph& graph, std::string_view message_id);

// The owner-source catalog of one output (it must hold the value or the
// attribute). I18N_UNKNOWN_PUBLIC_MESSAGE, I18N_OWNER_SOURCE_OUTPUT_MISSING
// "owner source is missing output {}".
I18nResult<std::size_t> owner_source_definition(const CatalogGraph& graph, const OutputKey& key);

// The identifier range of the output in a catalog that defines it: the
// attribute's identifier for an attribute output, else the message's.
// Null range (0, 0) never occurs for a catalog chosen by the functions above.
ByteRange definition_span(const ParsedCatalog& parsed, const OutputKey& key);
// The same in one message (whose id is the key's).
ByteRange definition_span(const fluent::Message& message, const OutputKey& key);

// Every owned message is defined by its owner in the owner's source locale:
// I18N_OWNER_SOURCE_MISSING "owner {} does not define exported message {}
// in source locale {}".
std::optional<I18nError> check_owner_sources(const CatalogGraph& graph);

// @param declarations stand only in the owner's source message or in a
// source-locale override that declares the same names and types:
// I18N_TRANSLATION_PARAM_DECLARATION at the offending message.
std::optional<I18nError> check_translation_param_declarations(const CatalogGraph& graph);

}  // namespace velto::i18n
