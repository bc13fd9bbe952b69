#pragma once

#include <set>
#include <string>

#include "fluent/ast.h"

namespace velto::fluent {

// Adds the id of every message the pattern refers to, at any depth of
// placeables, selectors, variants and call arguments. Attributes, term ids
// and named-argument names are never added.
void collect_message_references(const Pattern& pattern, std::set<std::string>& out);

}  // namespace velto::fluent
