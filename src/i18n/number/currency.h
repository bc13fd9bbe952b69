#pragma once
// Currency formatting: the locale's currency pattern and symbol (short
// width) around digits written in the locale's monetary symbols.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decimal/decimal.h"
#include "i18n/locale/locale_id.h"
#include "i18n/number/number_symbols.h"
#include "i18n/number/percent.h"

namespace velto::i18n::number {

struct CurrencyFormatter {
  DecimalFormatData number;  // renderer with the monetary separators and grouping
  AffixPair negative;
  AffixPair positive;
  AffixPair plus;  // the minus pattern with the plus sign in its place
};

struct CurrencyFormatterResult {
  std::optional<CurrencyFormatter> formatter;
  std::string error;  // the locale library's failure text
};

// `code` is three ASCII capital letters (the caller checks the form).
CurrencyFormatterResult build_currency_formatter(const locale::LocaleId& locale, std::string_view code);

// The value as given (the caller rounds it). A typed "+" stands where the
// locale's pattern puts the minus ("+$5.00" as "-$5.00" in English).
std::string render_currency_text(const CurrencyFormatter& formatter, const decimal::Decimal& value);

// CLDR fraction data of a currency for standard amounts. Codes without an
// entry get 2 digits and no rounding increment.
struct CurrencyFraction {
  int digits = 2;
  std::uint32_t rounding = 0;  // 0: none
};
CurrencyFraction currency_fraction(std::string_view code);

}  // namespace velto::i18n::number
