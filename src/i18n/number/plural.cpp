#include "i18n/number/plural.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <array>
#include <optional>

#include "i18n/number/icu_support.h"
#include "platform/object_pool.h"

namespace velto::i18n::number {

namespace {

constexpr std::size_t kKeptIntegerDigits = 9;   // residues up to 10^9 survive
constexpr std::size_t kKeptFractionDigits = 8;  // f and t residues survive
constexpr std::size_t kKeptTrailingZeros = 10;  // v stays large when it was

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

std::string plural_category(const icu::PluralRules& rules, const decimal::Decimal& value) {
  const std::string text = plural_operand_text(value);
  const auto dot = text.find('.');
  const int fraction = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  // One formatter per fraction width, kept between calls (the operand text
  // has at most 1 + 8 + 10 fraction digits); building one costs more than
  // the selection itself.
  constexpr int kWidths = static_cast<int>(1 + kKeptFractionDigits + kKeptTrailingZeros) + 1;
  auto lease =
      platform::shared_pool<std::array<std::optional<icu::number::LocalizedNumberFormatter>, kWidths>>().take();
  auto& formatters = *lease;
  auto& formatter = formatters[static_cast<std::size_t>(std::min(fraction, kWidths - 1))];
  if (!formatter) {
    formatter = icu::number::NumberFormatter::withLocale(icu::Locale::getRoot())
                    .precision(icu::number::Precision::minMaxFraction(fraction, fraction))
                    .grouping(UNUM_GROUPING_OFF);
  }
  UErrorCode status = U_ZERO_ERROR;
  auto formatted = formatter->formatDecimal(text, status);
  throw_if_out_of_memory(status);
  if (U_FAILURE(status)) return "other";
  const icu::UnicodeString keyword = rules.select(formatted, status);
  throw_if_out_of_memory(status);
  if (U_FAILURE(status)) return "other";
  return to_utf8(std::u16string_view(keyword.getBuffer(), static_cast<std::size_t>(keyword.length())));
}

}  // namespace velto::i18n::number
