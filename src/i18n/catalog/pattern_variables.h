#pragma once

#include <string>
#include <vector>

#include "fluent/ast.h"

namespace velto::i18n {

// Ids of the pattern's variable references in walk order, repeats kept.
std::vector<std::string> collect_pattern_variables(const fluent::Pattern& pattern);

// The same ids sorted byte-wise, without repeats.
std::vector<std::string> pattern_variables(const fluent::Pattern& pattern);

// Whether the pattern references any variable.
bool has_pattern_variables(const fluent::Pattern& pattern);

}  // namespace velto::i18n
