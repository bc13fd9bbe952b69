/*
 * Builds percent formatters for a locale and writes decimals with them. ICU is asked only for the
 * text around the digits, by probing 1 and -1, while the digits come from the decimal renderer.
 * Scaling a ratio and replacing the percent sign are separate steps that rendering does not
 * perform.
 */
#include "i18n/number/percent.h"

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include "i18n/number/icu_support.h"

namespace velto::i18n::number {

PercentFormatterResult build_percent_formatter(const locale::LocaleId& locale, SignDisplay display) {
  auto number = load_decimal_format(locale);
  if (!number.data) return {std::nullopt, std::move(number.error)};
  UErrorCode status = U_ZERO_ERROR;
  // This id already names the numbering system of the loaded symbols, so the affixes match them.
  const icu::Locale loc(number.data->icu_locale.c_str());
  auto base =
      icu::number::NumberFormatter::withLocale(loc).unit(icu::MeasureUnit::getPercent()).grouping(UNUM_GROUPING_OFF);
  auto negative = probe_affixes(base, -1, status);
  auto positive = probe_affixes(base, 1, status);
  auto plus = probe_affixes(base.sign(UNUM_SIGN_ALWAYS), 1, status);
  if (U_FAILURE(status) || !negative || !positive || !plus) {
    return {std::nullopt, u_errorName(U_FAILURE(status) ? status : U_INTERNAL_PROGRAM_ERROR)};
  }
  return {
      PercentFormatter{std::move(*number.data), std::move(*negative), std::move(*positive), std::move(*plus), display},
      {}};
}

std::string render_percent_text(const PercentFormatter& formatter, const decimal::Decimal& value) {
  const AffixPair* affixes = &formatter.positive;
  // Negative values are tested first, so the explicit display never changes them.
  if (value.is_negative()) {
    affixes = &formatter.negative;
  } else if (formatter.display == SignDisplay::explicit_sign || value.sign() == decimal::Sign::plus) {
    affixes = &formatter.plus;
  }
  std::string out = affixes->prefix;
  formatter.number.renderer.append_unsigned(out, value);
  out += affixes->suffix;
  return out;
}

std::string localize_percent_sign(std::string text, std::string_view numbering_system) {
  if (numbering_system != "arab" && numbering_system != "arabext") return text;
  std::string out;
  out.reserve(text.size() + 8);
  // Going byte by byte is sound in UTF-8, where the byte for % never occurs inside a longer
  // character.
  for (char c : text) {
    if (c == '%') {
      out += "\xd9\xaa";  // U+066A
    } else {
      out += c;
    }
  }
  return out;
}

bool scale_ratio_to_percent(decimal::Decimal& value) {
  // Checked before shifting, so a non-zero value refused here is left unchanged. A zero is
  // replaced by a fresh one, and its sign is saved first because the replacement would lose it.
  if (value.upper() >= decimal::kMaxPosition - 1) {
    if (!value.is_zero()) return false;
    const auto sign = value.sign();
    value = decimal::Decimal();
    value.set_sign(sign);
    return true;
  }
  if (!value.shift(2)) return false;
  value.drop_leading_zeros();
  return true;
}

}  // namespace velto::i18n::number
