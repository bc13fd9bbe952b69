#include "i18n/number/plural.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <array>
#include <optional>

#include "i18n/icu/icu_memory.h"
#include "i18n/number/icu_support.h"
#include "platform/object_pool.h"

namespace velto::i18n::number {

namespace {

constexpr std::size_t kKeptIntegerDigits = 9;   // residues up to 10^9 survive
constexpr std::size_t kKeptFractionDigits = 8;  // f and t residues survive
constexpr std::size_t kKeptTrailingZeros = 10;  // v stays large when it was

// Integers of up to 15 digits are exact in a double.
constexpr std::size_t kExactIntegerDigits = 15;

// One root formatter per fraction width, kept between calls (the operand
// text has at most 1 + 8 + 10 fraction digits): building one costs more
// than the selection itself. Dropped after an allocation of the library
// failed, since a formatter builds its fast path on its third use and keeps
// it even when that failed.
constexpr int kWidths = static_cast<int>(1 + kKeptFractionDigits + kKeptTrailingZeros) + 1;
struct OperandFormatters {
  std::array<std::optional<icu::number::LocalizedNumberFormatter>, kWidths> by_width;
  icu_memory::FailureEpoch epoch;
};

std::string utf8_keyword(const icu::UnicodeString& keyword) {
  return to_utf8(std::u16string_view(keyword.getBuffer(), static_cast<std::size_t>(keyword.length())));
}

std::optional<std::string> select_in_library(const icu::PluralRules& rules, const decimal::Decimal& value) {
  // Integers that a double holds exactly have the operands of the double
  // (no visible fraction digits): select without formatting a number.
  std::string_view integer = value.integer_digits();
  while (integer.size() > 1 && integer.front() == '0') integer.remove_prefix(1);
  if (value.fraction_digits().empty() && integer.size() <= kExactIntegerDigits) {
    double n = 0;
    for (const char c : integer) n = n * 10 + (c - '0');
    return utf8_keyword(rules.select(n));
  }
  const std::string text = plural_operand_text(value);
  const auto dot = text.find('.');
  const int fraction = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  auto lease = platform::shared_pool<OperandFormatters>().take();
  if (lease->epoch.moved()) lease->by_width = {};
  auto& formatter = lease->by_width[static_cast<std::size_t>(std::min(fraction, kWidths - 1))];
  if (!formatter) {
    formatter = icu::number::NumberFormatter::withLocale(icu::Locale::getRoot())
                    .precision(icu::number::Precision::minMaxFraction(fraction, fraction))
                    .grouping(UNUM_GROUPING_OFF);
  }
  UErrorCode status = U_ZERO_ERROR;
  auto formatted = formatter->formatDecimal(text, status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString keyword = rules.select(formatted, status);
  if (U_FAILURE(status)) return std::nullopt;
  return utf8_keyword(keyword);
}

}  // namespace

std::string plural_operand_text(const decimal::Decimal& value) {
  std::string_view integer = value.integer_digits();
  while (integer.size() > 1 && integer.front() == '0') integer.remove_prefix(1);
  std::string out;
  if (integer.size() > kKeptIntegerDigits) {
    // 10^9 + (i mod 10^9): large, with every residue the rules use.
    out.push_back('1');
    out.append(integer.substr(integer.size() - kKeptIntegerDigits));
  } else {
    out.append(integer);
  }

  std::string_view fraction = value.fraction_digits();
  std::string_view core = fraction;
  while (!core.empty() && core.back() == '0') core.remove_suffix(1);
  const std::size_t zeros = fraction.size() - core.size();
  if (fraction.empty()) return out;
  out += '.';
  if (core.size() > kKeptFractionDigits) {
    out += '1';
    out += core.substr(core.size() - kKeptFractionDigits);
  } else {
    out += core;
  }
  out.append(std::min(zeros, kKeptTrailingZeros), '0');
  return out;
}

std::optional<std::string> select_plural_category(const icu::PluralRules& rules, const decimal::Decimal& value) {
  const icu_memory::LibraryUse use;
  std::optional<std::string> category = select_in_library(rules, value);
  use.finish();
  return category;
}

std::string plural_category(const icu::PluralRules& rules, const decimal::Decimal& value) {
  return select_plural_category(rules, value).value_or("other");
}

}  // namespace velto::i18n::number
