#pragma once
// The decimal wire text: the one plain form in which decimal values travel
// between catalog arguments, plural keys and the runtime.
//   -?(0|[1-9][0-9]*)(\.[0-9]+)?   examined byte by byte

#include <optional>
#include <string>
#include <string_view>

namespace velto::decimal {

// True when the text has the wire form.
bool split_numeric_text(std::string_view text);

// The single spelling used for comparisons: no trailing fraction zeros, no
// "." without fraction digits, no "-" on zero. nullopt when the text does
// not have the wire form.
std::optional<std::string> canonical_decimal_text(std::string_view text);

}  // namespace velto::decimal
