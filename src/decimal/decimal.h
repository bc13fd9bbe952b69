#pragma once
// Exact decimal numbers that keep every digit as typed: leading zeros of the
// integer part and trailing zeros of the fraction stay visible, and the sign
// is remembered as written (none, "-" or "+").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::decimal {

// Visible digit positions are powers of ten within this range.
inline constexpr int kMaxPosition = 32767;
inline constexpr int kMinPosition = -32768;

enum class Sign : std::uint8_t { none, minus, plus };

enum class ParseError : std::uint8_t {
  syntax,  // "Failed to parse the input string"
  limit,   // "Magnitude or number of digits exceeded"
};

// The fixed description of a parse failure.
std::string_view describe(ParseError error);

struct ParseResult;

class Decimal {
 public:
  // Plain zero: one visible digit "0", no sign.
  Decimal();

  // Reads an optional "-" or "+", ASCII digits with at most one "." (which
  // may stand first but not last), and an optional exponent ("e" or "E"
  // after at least one digit, an optional "-", then digits). Nothing else.
  static ParseResult parse(std::string_view text);

  Sign sign() const { return sign_; }
  bool is_negative() const { return sign_ == Sign::minus; }
  bool is_zero() const;

  // Highest visible position (always >= 0: the units place is kept) and
  // lowest visible position (always <= 0).
  int upper() const { return lower_ + static_cast<int>(digits_.size()) - 1; }
  int lower() const { return lower_; }

  // The visible digits from the highest position down, ASCII.
  std::string_view digits() const { return digits_; }
  std::string_view integer_digits() const;
  std::string_view fraction_digits() const;
  // The digit at a position; '0' outside the visible range.
  char digit_at(int position) const;
  // Position of the first non-zero digit; nullopt for zero.
  std::optional<int> magnitude() const;

  void set_sign(Sign sign) { sign_ = sign; }

  // Multiplies by 10^places, keeping every visible digit; the units place
  // stays visible (dividing by 100 turns 50 into 0.50 and 12.5 into 0.125).
  // Returns false (and leaves the value unchanged) when a visible position
  // would leave the allowed range.
  bool shift(int places);

  // Drops visible leading zeros above the first significant digit (keeping
  // the units place).
  void drop_leading_zeros();

  // Rounds half away from zero to `fraction_digits` places (0 or more) and
  // pads with zeros so exactly that many fraction digits are visible.
  // Returns false (value unchanged) for a negative count or when the carry
  // would leave the allowed range.
  bool round_half_away(int fraction_digits);

  // Plain text: "-" when the sign is minus, "+" never, the visible digits
  // with "." before the first fractional place; never an exponent.
  std::string plain_text() const;

  friend bool operator==(const Decimal&, const Decimal&) = default;

 private:
  Decimal(std::string digits, int lower, Sign sign) : digits_(std::move(digits)), lower_(lower), sign_(sign) {}

  std::string digits_;  // visible digits, highest position first
  int lower_ = 0;       // position of the last character of digits_
  Sign sign_ = Sign::none;
};

// The plain decimal text of a value (same as Decimal::plain_text): the
// form the localized parsers return.
std::string decimal_text(const Decimal& value);

struct ParseResult {
  std::optional<Decimal> value;
  ParseError error = ParseError::syntax;  // meaningful only without a value
};

}  // namespace velto::decimal
