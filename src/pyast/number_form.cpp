/*
 * Rewrites a number literal in one left-to-right pass, splitting on whether a letter follows a
 * leading zero.
 */
#include "pyast/number_form.h"

#include "text/ascii.h"

namespace velto::pyast {

std::string normalize_number(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() + 2);
  // "0E5" and "0J" come this way too and still turn out right, since with any mark but x the rest
  // is lower-cased.
  if (literal.size() > 1 && literal[0] == '0' && ascii::is_letter(literal[1])) {
    char radix = ascii::to_lower(literal[1]);
    out += '0';
    out += radix;
    for (char c : literal.substr(2)) out += radix == 'x' ? ascii::to_upper(c) : ascii::to_lower(c);
    return out;
  }
  // Decimal: integer, float or imaginary.
  std::size_t i = 0;
  if (i < literal.size() && literal[i] == '.') out += '0';
  for (; i < literal.size(); ++i) {
    char c = literal[i];
    if (c == '.') {
      out += '.';
      bool digit_after = i + 1 < literal.size() && ascii::is_digit(literal[i + 1]);
      // The zero goes in before whatever follows the point: "5.e3" becomes "5.0e3" and "5.J"
      // becomes "5.0j".
      if (!digit_after) out += '0';
    } else {
      out += ascii::to_lower(c);
    }
  }
  return out;
}

}  // namespace velto::pyast
