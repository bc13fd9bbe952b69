#include "i18n/parse/number_input.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decimal/decimal.h"
#include "i18n/number/bidi_marks.h"
#include "i18n/parse/error_kinds.h"
#include "i18n/parse/input_text.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace velto::i18n::parse {

namespace {

constexpr std::size_t kMaxSideDigits = static_cast<std::size_t>(decimal::kMaxPosition) + 1;  // 32768
constexpr std::int64_t kMaxExponent = decimal::kMaxPosition;                                 // 32767

NumberParseResult incomplete_number(std::string_view k) { return NumberParseResult::fail(ParseState::incomplete, k); }
NumberParseResult invalid_number(std::string_view k) { return NumberParseResult::fail(ParseState::invalid, k); }

char32_t first_char(std::string_view text) {
  std::size_t i = 0;
  return utf8::decode(text, i);
}

char32_t last_char(std::string_view text) {
  std::size_t start = utf8::previous_char_start(text, text.size());
  return utf8::decode(text, start);
}

// The grouping separator as people type it. Where the locale groups with
// white space (U+202F in French, U+00A0 in Russian), no keyboard types that
// exact character: U+0020, U+00A0 and U+202F each stand for it. Any other
// separator (de-CH U+2019) matches only as the data gives it.
class GroupingSeparator {
 public:
  explicit GroupingSeparator(std::string_view grouping) : exact_(grouping) {
    std::size_t i = 0;
    any_space_ = !grouping.empty() && white_space::is_space(utf8::decode(grouping, i)) && i == grouping.size();
  }

  struct Match {
    std::size_t at = std::string_view::npos;
    std::size_t size = 0;
  };

  // The first separator at or after `from` (`at` is npos when there is none).
  Match find(std::string_view text, std::size_t from) const {
    if (exact_.empty()) return {};
    if (!any_space_) {
      const auto at = text.find(exact_, from);
      return at == std::string_view::npos ? Match{} : Match{at, exact_.size()};
    }
    for (std::size_t i = from; i < text.size(); ++i) {
      if (const std::size_t n = separator_at(text, i)) return {i, n};
    }
    return {};
  }

  // Byte length of a separator that ends `text`, or 0 (a white-space
  // character is at most three bytes long).
  std::size_t ending(std::string_view text) const {
    if (exact_.empty()) return 0;
    if (!any_space_) return ends_with(text, exact_) ? exact_.size() : 0;
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      if (text.size() >= n && separator_at(text, text.size() - n) == n) return n;
    }
    return 0;
  }

 private:
  // The separator as the data gives it, or U+0020, U+00A0 or U+202F,
  // starting at `i`: its byte length, else 0.
  std::size_t separator_at(std::string_view text, std::size_t i) const {
    if (text.compare(i, exact_.size(), exact_) == 0) return exact_.size();
    if (text[i] == ' ') return 1;
    if (text.compare(i, 2, "\xc2\xa0") == 0) return 2;
    if (text.compare(i, 3, "\xe2\x80\xaf") == 0) return 3;
    return 0;
  }

  std::string_view exact_;
  bool any_space_ = false;
};

// White space at either end is refused, except that a final grouping
// separator that is itself white space (French U+202F, or a typed space)
// leaves the group unfinished, as a final "," does in English.
bool has_outer_white_space(std::string_view text, const GroupingSeparator& grouping) {
  if (white_space::is_space(first_char(text))) return true;
  if (const std::size_t n = grouping.ending(text); n != 0 && n < text.size()) {
    const std::string_view tail = text.substr(text.size() - n);
    if (white_space::is_space(first_char(tail))) text.remove_suffix(n);
  }
  return white_space::is_space(last_char(text));
}

// The body inside a pair of sign affixes. The locale data puts bidi marks
// into some signs (Persian U+200E U+2212), which people do not type: the
// affixes match as given or without their marks.
std::optional<std::string_view> match_sign(std::string_view text, const std::string& prefix,
                                           const std::string& suffix) {
  if (prefix.empty() && suffix.empty()) return std::nullopt;
  if (auto body = strip_affixes(text, prefix, suffix)) return body;
  const std::string bare_prefix = number::strip_bidi_marks(prefix);
  const std::string bare_suffix = number::strip_bidi_marks(suffix);
  if (bare_prefix.size() == prefix.size() && bare_suffix.size() == suffix.size()) return std::nullopt;
  if (bare_prefix.empty() && bare_suffix.empty()) return std::nullopt;
  return strip_affixes(text, bare_prefix, bare_suffix);
}

// Appends the ASCII digits of `text`; false at the first character that is
// not one of the locale's digits.
bool append_digits(std::string& out, std::string_view text, const LocaleDigits& digits) {
  std::size_t i = 0;
  while (i < text.size()) {
    const int d = digits.value(utf8::decode(text, i));
    if (d < 0) return false;
    out += static_cast<char>('0' + d);
  }
  return true;
}

std::vector<std::string_view> split_groups(std::string_view integer, const GroupingSeparator& grouping) {
  std::vector<std::string_view> groups;
  std::size_t start = 0;
  for (auto m = grouping.find(integer, 0); m.at != std::string_view::npos; m = grouping.find(integer, start)) {
    groups.push_back(integer.substr(start, m.at - start));
    start = m.at + m.size;
  }
  groups.push_back(integer.substr(start));
  return groups;
}

// The grouping rules, or nullopt when the groups are well formed.
std::optional<NumberParseResult> check_groups(const std::vector<std::string_view>& groups,
                                              const number::NumberInputSymbols& symbols) {
  if (std::any_of(groups.begin(), groups.end(), [](std::string_view g) { return g.empty(); })) {
    return groups.back().empty() ? incomplete_number(kind::unfinished_group) : invalid_number(kind::empty_group);
  }
  if (groups.size() == 1) return std::nullopt;
  if (symbols.primary_group == 0 || symbols.secondary_group == 0) return invalid_number(kind::grouping_not_allowed);
  const std::size_t last = utf8::count_chars(groups.back());
  if (last < symbols.primary_group) return incomplete_number(kind::unfinished_group);
  if (last > symbols.primary_group) return invalid_number(kind::wrong_primary_group);
  for (std::size_t i = 1; i + 1 < groups.size(); ++i) {
    if (utf8::count_chars(groups[i]) != symbols.secondary_group) return invalid_number(kind::wrong_secondary_group);
  }
  if (utf8::count_chars(groups.front()) > symbols.secondary_group) return invalid_number(kind::wrong_leading_group);
  return std::nullopt;
}

}  // namespace

NumberParseResult parse_localized_number(const number::NumberInputSymbols& symbols, std::string_view text) {
  if (text.empty()) return incomplete_number(kind::empty);
  const GroupingSeparator grouping(symbols.grouping);
  if (has_outer_white_space(text, grouping)) return invalid_number(kind::whitespace);

  bool negative = false;
  bool sign_taken = true;
  std::string_view body = text;
  if (auto minus = match_sign(text, symbols.minus_prefix, symbols.minus_suffix)) {
    negative = true;
    body = *minus;
  } else if (auto plus = match_sign(text, symbols.plus_prefix, symbols.plus_suffix)) {
    body = *plus;
  } else if (text.front() == '+' || text.front() == '-') {
    // The ASCII signs are always accepted, whatever the locale's own.
    negative = text.front() == '-';
    body = text.substr(1);
  } else {
    sign_taken = false;
  }
  if (sign_taken && body.empty()) return incomplete_number(kind::sign_without_digits);

  std::string_view integer = body;
  std::optional<std::string_view> fraction;
  const std::string& decimal = symbols.decimal;
  if (const auto at = decimal.empty() ? std::string_view::npos : body.find(decimal); at != std::string_view::npos) {
    if (body.find(decimal, at + decimal.size()) != std::string_view::npos) {
      return invalid_number(kind::multiple_decimal_separators);
    }
    integer = body.substr(0, at);
    fraction = body.substr(at + decimal.size());
  }
  if (integer.empty()) return incomplete_number(kind::missing_integer_digits);
  if (fraction && fraction->empty()) return incomplete_number(kind::missing_fraction_digits);

  const auto groups = split_groups(integer, grouping);
  if (auto fault = check_groups(groups, symbols)) return std::move(*fault);

  const LocaleDigits digits(symbols);
  std::string value;
  value.reserve(body.size() + 2);
  if (negative) value += '-';
  for (const auto group : groups) {
    if (!append_digits(value, group, digits)) return invalid_number(kind::foreign_or_invalid_digit);
  }
  const std::size_t integer_count = value.size() - (negative ? 1 : 0);
  std::size_t fraction_count = 0;
  if (fraction) {
    if (grouping.find(*fraction, 0).at != std::string_view::npos) {
      return invalid_number(kind::grouping_in_fraction);
    }
    value += '.';
    const std::size_t before = value.size();
    if (!append_digits(value, *fraction, digits)) return invalid_number(kind::foreign_or_invalid_digit);
    fraction_count = value.size() - before;
  }
  if (integer_count > kMaxSideDigits || fraction_count > kMaxSideDigits) {
    return invalid_number(kind::number_out_of_range);
  }
  return NumberParseResult::ok(std::move(value));
}

NumberParseResult parse_number_input(const number::NumberInputSymbols& symbols, NumberNotation notation,
                                     std::string_view text) {
  if (notation == NumberNotation::Decimal) return parse_localized_number(symbols, text);
  const std::size_t marker = text.find_first_of("Ee");
  if (marker == std::string_view::npos) return parse_localized_number(symbols, text);
  if (text.find_first_of("Ee", marker + 1) != std::string_view::npos) {
    return invalid_number(kind::multiple_exponents);
  }
  auto mantissa = parse_localized_number(symbols, text.substr(0, marker));
  if (!mantissa.is_valid()) return mantissa;

  std::string_view exponent_text = text.substr(marker + 1);
  bool exponent_negative = false;
  if (!exponent_text.empty() && (exponent_text.front() == '-' || exponent_text.front() == '+')) {
    exponent_negative = exponent_text.front() == '-';
    exponent_text.remove_prefix(1);
  }
  if (exponent_text.empty()) return incomplete_number(kind::missing_exponent_digits);
  const LocaleDigits digits(symbols);
  // Saturates just past the limit: a long exponent must not wrap into range.
  std::int64_t exponent = 0;
  for (std::size_t i = 0; i < exponent_text.size();) {
    const int d = digits.value(utf8::decode(exponent_text, i));
    if (d < 0) return invalid_number(kind::foreign_or_invalid_exponent_digit);
    exponent = std::min(exponent * 10 + d, kMaxExponent + 1);
  }
  if (exponent > kMaxExponent) return invalid_number(kind::exponent_out_of_range);
  if (exponent_negative) exponent = -exponent;

  auto parsed = decimal::Decimal::parse(*mantissa.value);
  if (!parsed.value) return invalid_number(kind::number_out_of_range);
  decimal::Decimal value = std::move(*parsed.value);
  if (!value.shift(static_cast<int>(exponent))) {
    if (!value.is_zero()) return invalid_number(kind::number_out_of_range);
    // A zero too large or too fine to hold becomes a plain zero.
    return NumberParseResult::ok(value.is_negative() ? "-0" : "0");
  }
  return NumberParseResult::ok(decimal::decimal_text(value));
}

}  // namespace velto::i18n::parse
