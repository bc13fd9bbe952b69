/*
 * Gives a property key its text when the source alone fixes it, so that `1.0`, `"1"` and `["1"]`
 * all yield "1", and returns nothing when the name depends on evaluation.
 */
#include "js/property_key.h"

#include <charconv>
#include <cmath>

namespace velto::js {

std::string number_to_plain_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";
  // Fixed notation needs up to 309 digits for the largest doubles and roughly 330 characters for
  // the smallest, so 400 is enough.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::optional<std::string> static_key_name(const Node* key, bool computed) {
  if (!key) return std::nullopt;
  switch (key->kind) {
    case Kind::IdentifierName:
      if (computed) return std::nullopt;
      return std::string(key->str);
    case Kind::StringLiteral: return std::string(key->str);
    case Kind::NumericLiteral: return number_to_plain_decimal(key->number);
    case Kind::BigIntLiteral: return std::string(key->str);
    case Kind::NullLiteral:
      if (computed) return std::string("null");
      return std::nullopt;
    case Kind::TemplateLiteral:
      if (computed && key->count == 1 && !key->kids[0]->has(kCookedInvalid)) return std::string(key->kids[0]->str);
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace velto::js
