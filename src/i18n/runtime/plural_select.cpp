#include "i18n/runtime/plural_select.h"

#include <unicode/numberformatter.h>

#include <array>

#include "i18n/number/icu_support.h"
#include "i18n/number/plural.h"

namespace velto::i18n::runtime {

namespace {

// Integers of up to 15 digits are exact in a double.
constexpr std::size_t kExactIntegerDigits = 15;

// plural_operand_text keeps at most 1 + 8 + 10 fraction digits.
constexpr int kMaxOperandFraction = 19;

// Root formatters that keep exactly f fraction digits, one per f, made once
// per process: formatting only reads them, from any thread.
const icu::number::LocalizedNumberFormatter& operand_formatter(int fraction) {
  static const auto formatters = [] {
    std::array<icu::number::LocalizedNumberFormatter, kMaxOperandFraction + 1> out;
    for (int f = 0; f <= kMaxOperandFraction; ++f) {
      out[static_cast<std::size_t>(f)] = icu::number::NumberFormatter::withLocale(icu::Locale::getRoot())
                                             .precision(icu::number::Precision::minMaxFraction(f, f))
                                             .grouping(UNUM_GROUPING_OFF);
    }
    return out;
  }();
  return formatters[static_cast<std::size_t>(fraction)];
}

}  // namespace

I18nResult<std::shared_ptr<const icu::PluralRules>> load_plural_rules(const locale::LocaleId& locale, PluralKind kind) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icu_locale = number::icu_locale(locale, status);
  std::unique_ptr<icu::PluralRules> rules;
  if (U_SUCCESS(status)) {
    rules.reset(icu::PluralRules::forLocale(
        icu_locale, kind == PluralKind::cardinal ? UPLURAL_TYPE_CARDINAL : UPLURAL_TYPE_ORDINAL, status));
  }
  number::throw_if_out_of_memory(status);
  if (U_FAILURE(status) || !rules) {
    std::string message = "could not load ";
    message += kind == PluralKind::cardinal ? "cardinal" : "ordinal";
    message += " plural rules for ";
    message += locale::write_locale_id(locale);
    message += ": ";
    message += U_FAILURE(status) ? u_errorName(status) : "no rules";
    return I18nError::make(I18nErrorCode::PluralData, std::move(message));
  }
  return std::shared_ptr<const icu::PluralRules>(std::move(rules));
}

std::optional<std::string> select_plural(const icu::PluralRules& rules, const decimal::Decimal& value) {
  // Integers that a double holds exactly have the operands of the double
  // (no visible fraction digits): select without formatting a number.
  std::string_view integer = value.integer_digits();
  while (integer.size() > 1 && integer.front() == '0') integer.remove_prefix(1);
  if (value.fraction_digits().empty() && integer.size() <= kExactIntegerDigits) {
    double n = 0;
    for (const char c : integer) n = n * 10 + (c - '0');
    const icu::UnicodeString keyword = rules.select(n);
    return number::to_utf8(std::u16string_view(keyword.getBuffer(), static_cast<std::size_t>(keyword.length())));
  }
  const std::string text = number::plural_operand_text(value);
  const auto dot = text.find('.');
  const int fraction = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
  if (fraction > kMaxOperandFraction) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const auto formatted = operand_formatter(fraction).formatDecimal(text, status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString keyword = rules.select(formatted, status);
  if (U_FAILURE(status)) return std::nullopt;
  return number::to_utf8(std::u16string_view(keyword.getBuffer(), static_cast<std::size_t>(keyword.length())));
}

}  // namespace velto::i18n::runtime
