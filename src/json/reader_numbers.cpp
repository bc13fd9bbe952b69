// Numbers: the grammar, integer ranges and the naming of what was found.
#include <charconv>
#include <limits>

#include "json/float_text.h"
#include "json/reader.h"
#include "text/ascii.h"

namespace velto::json {
namespace {

using ascii::is_digit;

}  // namespace

std::string Number::describe() const {
  // `type` decides which of the three value fields is meaningful; parse_number leaves the other
  // two as they were.
  switch (type) {
    case Type::Unsigned: return "integer `" + std::to_string(u) + "`";
    case Type::Negative: return "integer `" + std::to_string(i) + "`";
    case Type::Float: return "floating point `" + float_text(f) + "`";
  }
  return {};
}

// Cursor at '-' or a digit.
bool Reader::parse_number(Number& out) {
  const std::size_t start = pos_;
  const bool negative = doc_[pos_] == '-';
  if (negative) ++pos_;
  // A lone "-" at the end of the text stops here, before the next byte is read.
  if (pos_ >= end_) return fail_at(end_, "EOF while parsing a value");
  const char first = doc_[pos_++];
  std::uint64_t significand = 0;
  if (first == '0') {
    // A leading zero must stand alone: "01" fails at the column of the 1.
    if (pos_ < end_ && is_digit(doc_[pos_])) return fail_at(pos_ + 1, "invalid number");
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (pos_ < end_ && is_digit(doc_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(doc_[pos_] - '0');
      // Tests for overflow before multiplying. With 1844674407370955161 so far, a 5 still fits and
      // gives the 64-bit maximum, while a 6 sends the token to the floating point path. The cursor
      // is still on that digit, so parse_float_token carries on from it.
      if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return parse_float_token(start, out, negative);
      }
      significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return fail("invalid number");
  }
  if (pos_ < end_ && (doc_[pos_] == '.' || doc_[pos_] == 'e' || doc_[pos_] == 'E')) {
    return parse_float_token(start, out, negative);
  }
  if (!negative) {
    out.type = Number::Type::Unsigned;
    out.u = significand;
  } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
    // "-0" and integers below the 64-bit range read as floating point.
    out.type = Number::Type::Float;
    out.f = -static_cast<double>(significand);
  } else {
    out.type = Number::Type::Negative;
    // Subtracting in unsigned arithmetic wraps without overflow, so a magnitude of 2^63 becomes
    // the signed minimum.
    out.i = static_cast<std::int64_t>(0 - significand);
  }
  return true;
}

// Reads the rest of a number that has a fraction, an exponent or more
// integer digits than 64 bits hold, and converts the whole token.
bool Reader::parse_float_token(std::size_t start, Number& out, bool negative) {
  while (pos_ < end_ && is_digit(doc_[pos_])) ++pos_;
  if (pos_ < end_ && doc_[pos_] == '.') {
    ++pos_;
    const std::size_t digits_start = pos_;
    while (pos_ < end_ && is_digit(doc_[pos_])) ++pos_;
    // At least one digit must follow the point, so "1." and "1.e5" are both rejected.
    if (pos_ == digits_start) {
      if (pos_ < end_) return fail_at(pos_ + 1, "invalid number");
      return fail_at(end_, "EOF while parsing a value");
    }
  }
  // Marks the exponent letter, or the end of the token if there is none; the scans below use it to
  // keep exponent digits out of the mantissa.
  const std::size_t mantissa_end = pos_;
  bool zero_exponent_overflow = false;
  if (pos_ < end_ && (doc_[pos_] == 'e' || doc_[pos_] == 'E')) {
    ++pos_;
    bool exponent_negative = false;
    if (pos_ < end_ && (doc_[pos_] == '+' || doc_[pos_] == '-')) exponent_negative = doc_[pos_++] == '-';
    if (pos_ >= end_) return fail_at(end_, "EOF while parsing a value");
    if (!is_digit(doc_[pos_++])) return fail("invalid number");
    std::int64_t exponent = doc_[pos_ - 1] - '0';
    while (pos_ < end_ && is_digit(doc_[pos_])) {
      exponent = exponent * 10 + (doc_[pos_++] - '0');
      // Checked after each digit, so the 64-bit accumulator stays far from overflow however long
      // the exponent is.
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        bool all_zero = true;
        for (std::size_t k = start; k < mantissa_end; ++k) {
          if (doc_[k] >= '1' && doc_[k] <= '9') all_zero = false;
        }
        // A huge positive exponent is an error only when the mantissa has a nonzero digit.
        // "0e99999999999" and "1e-99999999999" both read as zero, once their remaining digits are
        // consumed.
        if (!all_zero && !exponent_negative) return fail("number out of range");
        while (pos_ < end_ && is_digit(doc_[pos_])) ++pos_;
        zero_exponent_overflow = true;
        break;
      }
    }
  }
  out.type = Number::Type::Float;
  if (zero_exponent_overflow) {
    out.f = negative ? -0.0 : 0.0;
    return true;
  }
  double value = 0;
  const char* first = doc_.data() + start;
  const char* last = doc_.data() + pos_;
  // Converts from the sign onward, so `value` already carries the minus. from_chars ignores the
  // locale, which keeps the point a point.
  const auto res = std::from_chars(first, last, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow reads as zero. Tell them apart by the
    // power of ten of the first significant digit.
    std::int64_t int_digits = 0;
    // Position of the first nonzero digit, counted without the decimal point; -1 until one is
    // found.
    std::int64_t first_sig = -1;
    std::int64_t index = 0;
    bool in_fraction = false;
    std::size_t k = start + (negative ? 1 : 0);
    for (; k < mantissa_end; ++k) {
      const char c = doc_[k];
      if (c == '.') {
        in_fraction = true;
        continue;
      }
      if (first_sig < 0 && c != '0') first_sig = index;
      ++index;
      if (!in_fraction) ++int_digits;
    }
    std::int64_t exponent = 0;
    // Reads the exponent again from the text. It cannot overflow here, because exponents beyond 32
    // bits have already returned above.
    if (mantissa_end < pos_) {
      std::size_t e = mantissa_end + 1;
      const bool exponent_negative = doc_[e] == '-';
      if (doc_[e] == '+' || doc_[e] == '-') ++e;
      for (; e < pos_; ++e) exponent = exponent * 10 + (doc_[e] - '0');
      if (exponent_negative) exponent = -exponent;
    }
    // The sum tells whether the value is at least 1 or below it. "1e400" gives 1 - 0 + 400 = 401,
    // an overflow; "0.001e-400" gives 1 - 3 - 400 = -402, which reads as zero with the sign kept.
    if (first_sig >= 0 && int_digits - first_sig + exponent > 0) return fail("number out of range");
    out.f = negative ? -0.0 : 0.0;
    return true;
  }
  // The whole token must be used up, or the grammar above and from_chars would disagree about
  // where the number ends.
  if (res.ec != std::errc() || res.ptr != last) return fail("invalid number");
  out.f = value;
  return true;
}

bool Reader::read_number(Number& out, std::string_view expected) {
  if (failed_) return false;
  const int c = peek();
  if (c == -1) return fail_at_next("EOF while parsing a value");
  // parse_number relies on the cursor being at a minus or a digit, so any other value is turned
  // away here and named in the error.
  if (c != '-' && !is_digit(static_cast<char>(c))) return fail_invalid_type(expected);
  return parse_number(out);
}

bool Reader::integer_from(const Number& n, std::int64_t lo, std::uint64_t hi, std::string_view expected, bool& negative,
                          std::uint64_t& magnitude) {
  switch (n.type) {
    case Number::Type::Float: {
      // Fractional notation is refused even for whole values, so "1.0" and "1e3" fail, as does
      // "-0", which parse_number stores as a float.
      std::string message = "invalid type: ";
      message += n.describe();
      message += ", expected ";
      message += expected;
      return fail(message);
    }
    case Number::Type::Unsigned:
      // Each sign needs one comparison: an unsigned value cannot be below `lo`, nor a negative one
      // above `hi`. The number has been consumed, so the error lies just past it.
      if (n.u > hi) return fail_invalid_value(n, expected);
      negative = false;
      magnitude = n.u;
      return true;
    case Number::Type::Negative:
      if (n.i < lo) return fail_invalid_value(n, expected);
      negative = true;
      // Unsigned subtraction gives the magnitude even for the signed minimum, whose negation does
      // not fit in 64 signed bits.
      magnitude = static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(n.i);
      return true;
  }
  return false;
}

bool Reader::read_u64(std::uint64_t& out, std::string_view expected) {
  Number n;
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!read_number(n, expected) ||
      !integer_from(n, 0, std::numeric_limits<std::uint64_t>::max(), expected, negative, magnitude)) {
    return false;
  }
  // The lower bound of 0 has refused negative numbers, so the magnitude is the value. `out` is
  // written only on success, as in the other integer readers.
  out = magnitude;
  return true;
}

bool Reader::read_u32(std::uint32_t& out, std::string_view expected) {
  Number n;
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!read_number(n, expected) ||
      !integer_from(n, 0, std::numeric_limits<std::uint32_t>::max(), expected, negative, magnitude)) {
    return false;
  }
  out = static_cast<std::uint32_t>(magnitude);
  return true;
}

bool Reader::read_i64(std::int64_t& out, std::string_view expected) {
  Number n;
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!read_number(n, expected) ||
      !integer_from(n, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), expected,
                    negative, magnitude)) {
    return false;
  }
  // The unsigned wrap turns a magnitude of 2^63 back into the signed minimum.
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool Reader::read_i32(std::int32_t& out, std::string_view expected) {
  std::int64_t wide = 0;
  Number n;
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!read_number(n, expected) ||
      !integer_from(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), expected,
                    negative, magnitude)) {
    return false;
  }
  // Negating in 64 bits leaves room for 2147483648, the magnitude of the lowest 32-bit value;
  // integer_from has checked the range, so the cast loses nothing.
  wide = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  out = static_cast<std::int32_t>(wide);
  return true;
}

}  // namespace velto::json
