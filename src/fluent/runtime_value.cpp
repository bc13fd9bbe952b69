/*
 * Turns numbers and runtime values into text; a number's text is written to the caller's scratch,
 * so the view handed back lasts only while that scratch stays unchanged.
 */
#include "fluent/runtime_value.h"

#include <charconv>
#include <cmath>

namespace velto::fluent {

std::string shortest_number_text(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
  // Tiny values run longer still: 5e-324 takes 326 characters, or 327 with a sign.
  char buf[400];  // fixed notation of the largest double needs 309 digits
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

bool value_text(const FluentValue& value, std::string_view& out, std::string& scratch) {
  switch (value.kind()) {
    case FluentValue::Kind::string: out = value.text(); return true;
    case FluentValue::Kind::number:
      scratch = shortest_number_text(value.number_value());
      out = scratch;
      return true;
    case FluentValue::Kind::error: break;
  }
  return false;
}

}  // namespace velto::fluent
