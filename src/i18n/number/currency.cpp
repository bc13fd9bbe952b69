/*
 * Builds a currency formatter by probing ICU for the text around the number, then renders values
 * by putting the shared decimal renderer's digits between those affixes. Building loads the
 * locale's decimal data and replaces its separators and group sizes with the monetary ones, so
 * rendering needs no further ICU formatter. The fraction lookup is independent of both, and
 * callers apply its result before rendering.
 */
#include "i18n/number/currency.h"

#include <unicode/currunit.h>
#include <unicode/dcfmtsym.h>
#include <unicode/numberformatter.h>
#include <unicode/ucurr.h>

#include <cmath>

#include "i18n/number/icu_support.h"

namespace velto::i18n::number {

namespace {

// Widens each char to one UTF-16 unit, which is correct only for ASCII.
std::u16string to_utf16_ascii(std::string_view code) { return std::u16string(code.begin(), code.end()); }

}  // namespace

CurrencyFormatterResult build_currency_formatter(const locale::LocaleId& locale, std::string_view code) {
  auto number = load_decimal_format(locale);
  if (!number.data) return {std::nullopt, std::move(number.error)};
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale loc(number.data->icu_locale.c_str());
  const std::u16string code16 = to_utf16_ascii(code);
  icu::CurrencyUnit unit(icu::ConstChar16Ptr(code16.c_str()), status);
  if (U_FAILURE(status)) return {std::nullopt, u_errorName(status)};

  auto formatter = icu::number::NumberFormatter::withLocale(loc)
                       .unit(unit)
                       .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                       .grouping(UNUM_GROUPING_OFF);
  // Three probes cover the sign cases: -1, 1 with the default sign display, and 1 with the sign
  // forced.
  auto negative = probe_affixes(formatter, -1, status);
  auto positive = probe_affixes(formatter, 1, status);
  auto plus = probe_affixes(formatter.sign(UNUM_SIGN_ALWAYS), 1, status);
  if (U_FAILURE(status) || !negative || !positive || !plus) {
    // A probe can come back empty without an ICU error; the substitute code keeps the message from
    // reading as success.
    return {std::nullopt, u_errorName(U_FAILURE(status) ? status : U_INTERNAL_PROGRAM_ERROR)};
  }

  // Monetary separators and the currency pattern's grouping.
  icu::DecimalFormatSymbols dfs(loc, status);
  const auto grouping = pattern_grouping(loc, UNUM_CURRENCY, status);
  if (!grouping) return {std::nullopt, u_errorName(status)};

  // The affixes follow the member order negative, positive, plus; they share one type, so a swap
  // would still compile.
  CurrencyFormatter out{std::move(*number.data), std::move(*negative), std::move(*positive), std::move(*plus)};
  DecimalRenderer& r = out.number.renderer;
  r.decimal = symbol_text(dfs, icu::DecimalFormatSymbols::kMonetarySeparatorSymbol);
  r.grouping = symbol_text(dfs, icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol);
  r.primary_group = grouping->primary;
  r.secondary_group = grouping->secondary;
  return {std::move(out), {}};
}

std::string render_currency_text(const CurrencyFormatter& formatter, const decimal::Decimal& value) {
  // The sign is expressed by the choice of affixes: an explicit plus takes the plus pair, an
  // unsigned value the positive one.
  const AffixPair& affixes = value.is_negative()                   ? formatter.negative
                             : value.sign() == decimal::Sign::plus ? formatter.plus
                                                                   : formatter.positive;
  std::string out = affixes.prefix;
  formatter.number.renderer.append_unsigned(out, value);
  out += affixes.suffix;
  return out;
}

CurrencyFraction currency_fraction(std::string_view code) {
  const std::u16string code16 = to_utf16_ascii(code);
  UErrorCode status = U_ZERO_ERROR;
  CurrencyFraction out;
  const int32_t digits = ucurr_getDefaultFractionDigitsForUsage(code16.c_str(), UCURR_USAGE_STANDARD, &status);
  if (U_SUCCESS(status) && digits >= 0) out.digits = digits;
  // Reset because ICU calls return at once when handed a failed status, so a failed digits lookup
  // would also suppress the increment.
  status = U_ZERO_ERROR;
  const double increment = ucurr_getRoundingIncrementForUsage(code16.c_str(), UCURR_USAGE_STANDARD, &status);
  if (U_SUCCESS(status) && increment > 0) {
    // The data gives the increment in units of the last fraction digit.
    out.rounding = static_cast<std::uint32_t>(std::lround(increment * std::pow(10.0, out.digits)));
  }
  return out;
}

}  // namespace velto::i18n::number
