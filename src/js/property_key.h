#pragma once
// The static name of a property key, when it has one.
#include <optional>
#include <string>

#include "js/ast.h"

namespace velto::js {

// `computed` says whether the key was written in brackets.
std::optional<std::string> static_key_name(const Node* key, bool computed);

// A number in plain decimal notation: the shortest digits that read back to
// the same value, never with an exponent ("1.5", "16", "1e21" as 22 digits).
std::string number_to_plain_decimal(double value);

}  // namespace velto::js
