#pragma once
// Number literals in one canonical spelling: lower-case radix prefix,
// exponent and imaginary marks, upper-case hex digits, and a digit on both
// sides of a decimal point ("0XFF" -> "0xFF", ".5" -> "0.5", "5." -> "5.0").
// Formatting writes this spelling, so comparisons use it too.
#include <string>
#include <string_view>

namespace velto::pyast {

std::string normalize_number(std::string_view literal);

}  // namespace velto::pyast
