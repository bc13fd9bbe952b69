#pragma once
// Early errors of regular-expression literals: the pattern must match the
// pattern grammar for its flags (with the web-compatible extensions outside
// unicode mode).
#include <string_view>

namespace velto::js {

// Returns null when the pattern is valid, else a short reason.
const char* check_regexp(std::string_view pattern, std::string_view flags);

}  // namespace velto::js
