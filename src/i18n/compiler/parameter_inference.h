// The interface of an output: the variables of its owner-source pattern,
// typed by the message's @param declarations, plus what every message and
// private term it references brings in. Successes are kept in the state,
// so a definition reached along many paths is inferred once per compile.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/reference_walkers.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// The output's interface, owned by `state`. I18N_REFERENCE_CYCLE,
// I18N_PARAM_MISSING, I18N_TRANSITIVE_TYPE_CONFLICT, the errors of the
// owner-source lookup, of the @param declarations (I18N_PARAM_UNUSED among
// them) and of the referenced terms.
I18nResult<const ParameterInterface*> infer_message_params(GraphCheckState& state, const OutputKey& output,
                                                           ReferenceStack& stack);

// The same from an empty stack of the state's, which an output inferred
// before (most, once the first locale is checked) does not need.
I18nResult<const ParameterInterface*> infer_known_or_anew(GraphCheckState& state, const OutputKey& output);

// What a private term of catalog `catalog` inherits through the messages it
// references (it has no variables of its own); `message_id` is the
// referring message, where errors are located.
I18nResult<const ParameterInterface*> infer_term_params(GraphCheckState& state, std::size_t catalog,
                                                        const std::string& term, ReferenceStack& stack,
                                                        std::string_view message_id);

// Adds `name` -> `metadata` to the interface; one name seen with two type
// names is I18N_TRANSITIVE_TYPE_CONFLICT located at message `message_id`
// of `catalog`. Declarations are appended: sort_declarations puts them in
// order once the interface is complete, as sorting after every merge would.
std::optional<I18nError> merge_inherited_param(ParameterInterface& interface, const std::string& name,
                                               ParameterMetadata metadata, const CheckedCatalog& catalog,
                                               std::string_view message_id);

// Each parameter's declarations stably sorted by path, start, end and
// description (none first), records equal in every field kept once.
void sort_declarations(ParameterInterface& interface);

}  // namespace velto::i18n
