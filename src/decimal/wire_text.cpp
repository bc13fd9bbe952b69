/*
 * Checks text against the wire form, then rewrites accepted text so that equal values end up as
 * equal strings. Digits are copied, not converted, so their number is not limited by a numeric
 * type.
 */
#include "decimal/wire_text.h"

#include <algorithm>

namespace velto::decimal {

namespace {

// True for empty text, so callers test for emptiness themselves.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool split_numeric_text(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const auto dot = text.find('.');
  const std::string_view integer = text.substr(0, dot);
  if (integer.empty() || !all_digits(integer)) return false;
  // A single "0" passes, "007" does not.
  if (integer.size() > 1 && integer.front() == '0') return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view fraction = text.substr(dot + 1);
  return !fraction.empty() && all_digits(fraction);  // a second "." fails all_digits
}

std::optional<std::string> canonical_decimal_text(std::string_view text) {
  if (!split_numeric_text(text)) return std::nullopt;
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto dot = text.find('.');
  const std::string_view integer = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

  std::string out;
  out.reserve(text.size() + 1);
  // The sign is decided after trimming: "-0.00" becomes "0", while "-0.50" keeps it as "-0.5".
  if (negative && !(integer == "0" && fraction.empty())) out += '-';
  out += integer;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

}  // namespace velto::decimal
