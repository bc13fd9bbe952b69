#pragma once
// Percent formatting: the locale's percent affixes around digits that we
// write ourselves (so typed zeros and any width survive).

#include <optional>
#include <string>
#include <string_view>

#include "decimal/decimal.h"
#include "i18n/locale/locale_id.h"
#include "i18n/number/number_symbols.h"

namespace velto::i18n::number {

enum class SignDisplay { standard, explicit_sign };

struct PercentFormatter {
  DecimalFormatData number;
  AffixPair negative;  // signed pattern with the minus sign
  AffixPair positive;  // unsigned pattern
  AffixPair plus;      // signed pattern with the plus sign
  SignDisplay display = SignDisplay::standard;
};

struct PercentFormatterResult {
  std::optional<PercentFormatter> formatter;
  std::string error;  // the locale library's failure text
};

PercentFormatterResult build_percent_formatter(const locale::LocaleId& locale, SignDisplay display);

// The value as given (a caller showing a ratio scales it first). Negative
// values take the minus pattern. A typed "+" takes the plus pattern, which
// puts the sign where the minus pattern puts the minus; so does every other
// value under the explicit display, and under the standard one the rest
// take the unsigned pattern.
std::string render_percent_text(const PercentFormatter& formatter, const decimal::Decimal& value);

// For the "arab" and "arabext" systems (exact, case-sensitive) every "%"
// becomes U+066A ARABIC PERCENT SIGN.
std::string localize_percent_sign(std::string text, std::string_view numbering_system);

// Multiplies a ratio by 100 for display: visible fraction places shifted
// out of the fraction stay as integer digits, leading zeros go, and a
// value below one keeps one "0" before its fraction (0.1250 -> 12.50,
// 000.5 -> 50). A zero too large to shift becomes a plain zero. Returns
// false for a non-zero value whose highest place would leave the range.
bool scale_ratio_to_percent(decimal::Decimal& value);

}  // namespace velto::i18n::number
