// The authored pattern of an output or a term in one parsed catalog, and
// the interface and contract of an output: the parameters a caller passes,
// inferred from the owner's source.
#pragma once

#include <string_view>

#include "fluent/ast.h"
#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// The message's value, or the value of its first attribute of that name;
// null when the message, value or attribute is absent.
const fluent::Pattern* find_output_pattern(const ParsedCatalog& parsed, const OutputKey& key);
// The same in the parse of the graph's catalog `index`.
const fluent::Pattern* find_output_pattern(const CatalogGraph& graph, std::size_t index, const OutputKey& key);
// The same in one message (whose id is the key's).
const fluent::Pattern* find_output_pattern(const fluent::Message& message, const OutputKey& key);
// The same in catalog `index` among the definitions of the key's id.
const fluent::Pattern* find_output_pattern(const CatalogGraph::Definitions& defined, std::size_t index,
                                           const OutputKey& key);

// A term's value (id without "-"), or null.
const fluent::Pattern* find_term_pattern(const ParsedCatalog& parsed, std::string_view term);

// The interface reduced to parameter name -> type name.
ParameterContract output_contract(const ParameterInterface& interface);

// output_contract of the output's interface, inferred from a new reference
// stack.
I18nResult<ParameterContract> infer_output_contract(GraphCheckState& state, const OutputKey& output);

}  // namespace velto::i18n
