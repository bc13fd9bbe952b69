// Walks over the fallback graph. Both are iterative, with a hash set beside
// each list, so a chain of any length costs linear time and no stack.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// Depth-first from each key in key order, with one finished set for the
// whole walk and a visiting set per path: a locale met again on its own
// path fails with I18N_FALLBACK_CYCLE naming it. A locale that is not a key
// has no fallbacks.
std::optional<I18nError> check_fallback_cycles(const Fallbacks& fallbacks);

// Appends to `chain` the fallbacks of `locale`, depth first, in list order,
// skipping every locale the chain already holds (with its fallbacks).
void expand_fallbacks(const Fallbacks& fallbacks, std::string_view locale, std::vector<std::string>& chain);

}  // namespace velto::i18n
