/*
 * Reads decimal text into a string of digits plus the position of its last digit, then shifts,
 * rounds and prints by editing that string, with no floating point involved. The digit for
 * position p sits at index upper() - p, and the string includes position 0, so it is never empty.
 * Parsing settles the syntax first, then the position range, and only then lays out the digits.
 * Shifting and rounding store their result after the range checks, which is why a false return
 * leaves the value untouched.
 */
#include "decimal/decimal.h"

#include <algorithm>
#include <cstdint>

#include "text/ascii.h"

namespace velto::decimal {

namespace {

using ascii::is_digit;

// Exponents are clamped here while reading: anything this large already
// overflows the position range.
constexpr std::int64_t kExponentClamp = 1'000'000;

}  // namespace

std::string_view describe(ParseError error) {
  switch (error) {
    case ParseError::syntax: return "Failed to parse the input string";
    case ParseError::limit: return "Magnitude or number of digits exceeded";
  }
  return "Failed to parse the input string";
}

Decimal::Decimal() : digits_("0"), lower_(0), sign_(Sign::none) {}

ParseResult Decimal::parse(std::string_view text) {
  ParseResult fail{std::nullopt, ParseError::syntax};
  std::size_t i = 0;
  Sign sign = Sign::none;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    sign = text[i] == '-' ? Sign::minus : Sign::plus;
    ++i;
  }

  // Mantissa: digits with at most one ".", the "." never last.
  const std::size_t mantissa_begin = i;
  std::size_t dot = std::string_view::npos;
  std::size_t digit_count = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      ++digit_count;
    } else if (c == '.') {
      if (dot != std::string_view::npos) return fail;
      dot = i;
    } else {
      break;
    }
  }
  const std::size_t mantissa_end = i;
  // A lone "." or a bare sign ends here, while ".5" goes on with no integer digits.
  if (digit_count == 0) return fail;
  if (dot != std::string_view::npos && dot + 1 == mantissa_end) return fail;

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
      negative = true;
      ++i;
    }
    const std::size_t exp_begin = i;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // Clamping at each digit, not after the loop, keeps a very long exponent from overflowing
      // the 64-bit sum.
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), kExponentClamp);
    }
    if (i == exp_begin) return fail;
    if (negative) exponent = -exponent;
  }
  if (i != text.size()) return fail;

  const std::size_t int_count = (dot == std::string_view::npos ? mantissa_end : dot) - mantissa_begin;
  const std::size_t frac_count = digit_count - int_count;
  // The text is well formed from here on, so a later failure can only be about size.
  fail.error = ParseError::limit;
  if (int_count > static_cast<std::size_t>(kMaxPosition) + 1 || frac_count > static_cast<std::size_t>(-kMinPosition)) {
    return fail;
  }
  // For "12.5e-3", top is 1 - 3 = -2 and bottom is -1 - 3 = -4. Widening to include the units
  // place gives hi = 0 and lo = -4, five zeros to start with. Writing then begins at index 2 and
  // yields "00125", which reads as 0.0125.
  const std::int64_t top = static_cast<std::int64_t>(int_count) - 1 + exponent;
  const std::int64_t bottom = -static_cast<std::int64_t>(frac_count) + exponent;
  const std::int64_t hi = std::max<std::int64_t>(top, 0);
  const std::int64_t lo = std::min<std::int64_t>(bottom, 0);
  // The check looks at positions, not at the value: "0e40000" is refused although it is zero.
  if (hi > kMaxPosition || lo < kMinPosition) return fail;

  std::string digits(static_cast<std::size_t>(hi - lo + 1), '0');
  // The mantissa's first digit sits at position `top`.
  std::size_t out = static_cast<std::size_t>(hi - top);
  for (std::size_t k = mantissa_begin; k < mantissa_end; ++k) {
    if (text[k] != '.') digits[out++] = text[k];
  }
  return ParseResult{Decimal(std::move(digits), static_cast<int>(lo), sign), ParseError::syntax};
}

bool Decimal::is_zero() const {
  return std::all_of(digits_.begin(), digits_.end(), [](char c) { return c == '0'; });
}

std::string_view Decimal::integer_digits() const {
  return std::string_view(digits_).substr(0, static_cast<std::size_t>(upper() + 1));
}

std::string_view Decimal::fraction_digits() const {
  return std::string_view(digits_).substr(static_cast<std::size_t>(upper() + 1));
}

char Decimal::digit_at(int position) const {
  if (position > upper() || position < lower_) return '0';
  return digits_[static_cast<std::size_t>(upper() - position)];
}

std::optional<int> Decimal::magnitude() const {
  const auto first = digits_.find_first_not_of('0');
  if (first == std::string::npos) return std::nullopt;
  // For 0.05 the digits are "005" and the first non-zero index is 2, so the result is 0 - 2 = -2.
  return upper() - static_cast<int>(first);
}

bool Decimal::shift(int places) {
  const std::int64_t top = static_cast<std::int64_t>(upper()) + places;
  const std::int64_t bottom = static_cast<std::int64_t>(lower_) + places;
  const std::int64_t hi = std::max<std::int64_t>(top, 0);
  const std::int64_t lo = std::min<std::int64_t>(bottom, 0);
  if (hi > kMaxPosition || lo < kMinPosition) return false;
  std::string digits;
  digits.reserve(static_cast<std::size_t>(hi - lo + 1));
  // At most one stretch of zeros reaches past the units place on each side. Moving 12.5 by -2 puts
  // one zero in front, giving "0125" with lower_ = -3; moving it by 3 appends two, giving 12500.
  digits.append(static_cast<std::size_t>(hi - top), '0');
  digits += digits_;
  digits.append(static_cast<std::size_t>(bottom - lo), '0');
  digits_ = std::move(digits);
  lower_ = static_cast<int>(lo);
  return true;
}

void Decimal::drop_leading_zeros() {
  std::size_t drop = 0;
  const std::size_t keep_from = static_cast<std::size_t>(upper());  // index of the units digit
  while (drop < keep_from && digits_[drop] == '0') ++drop;
  digits_.erase(0, drop);
}

bool Decimal::round_half_away(int fraction_digits) {
  // Rounding to tens or above would drop the units place every value keeps.
  if (fraction_digits < 0) return false;
  const int target = -fraction_digits;
  if (target < kMinPosition) return false;
  // Nothing is cut off here, so padding alone reaches the requested count.
  if (lower_ >= target) {
    digits_.append(static_cast<std::size_t>(lower_ - target), '0');
    lower_ = target;
    return true;
  }
  const char first_dropped = digit_at(target - 1);
  const std::size_t keep = static_cast<std::size_t>(upper() - target + 1);
  std::string digits = digits_.substr(0, keep);
  // The first dropped digit alone decides, since a 5 there already means half or more. For 9.96 to
  // one place, "99" is kept and the 6 rounds it up: both nines turn to zero, k reaches 0 and a 1
  // goes in front, giving 10.0.
  if (first_dropped >= '5') {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      // upper() still describes the old digits here, because digits_ is replaced only after this
      // check.
      if (upper() + 1 > kMaxPosition) return false;
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[k - 1];
    }
  }
  digits_ = std::move(digits);
  lower_ = target;
  return true;
}

std::string Decimal::plain_text() const {
  std::string out;
  out.reserve(digits_.size() + 2);
  if (sign_ == Sign::minus) out += '-';
  out += integer_digits();
  const auto fraction = fraction_digits();
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

std::string decimal_text(const Decimal& value) { return value.plain_text(); }

}  // namespace velto::decimal
