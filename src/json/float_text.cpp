/*
 * Writes a double in plain decimal by taking its shortest scientific digits and moving the decimal
 * point by the exponent.
 */
#include "json/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace velto::json {

std::string float_text(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  std::string out;
  if (std::signbit(value)) {
    // Taking the sign off first keeps the minus of -0.0 and leaves the digits unsigned.
    out += '-';
    value = -value;
  }
  if (value == 0) {
    out += "0.0";
    return out;
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // The decimal point goes after digit number exponent+1.
  const int point = exponent + 1;
  const int n = static_cast<int>(digits.size());
  if (point <= 0) {
    // 0.00015 has digits "15" and exponent -4, so point is -3 and three zeros precede the digits.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    // 1e21 has one digit and point 22, so 21 zeros follow it.
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    out += ".0";
  } else {
    // 12.5 has digits "125" and point 2, giving "12" and "5".
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace velto::json
