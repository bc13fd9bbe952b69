#pragma once
// The symbols, digits and grouping with which a locale writes decimal
// numbers, drawn from the locale data, and the renderer that writes exact
// decimals with them (every typed digit kept; no width limit).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decimal/decimal.h"
#include "i18n/locale/locale_id.h"

namespace velto::i18n::number {

// Text a locale pattern writes before and after the digits.
struct AffixPair {
  std::string prefix;
  std::string suffix;
};

struct NumberInputSymbols {
  std::string decimal;
  std::string grouping;
  std::string minus_prefix;
  std::string minus_suffix;
  std::string plus_prefix;
  std::string plus_suffix;
  std::string numbering_system;        // whose symbols were loaded
  std::array<std::string, 10> digits;  // UTF-8, zero to nine
  std::uint8_t primary_group = 3;
  std::uint8_t secondary_group = 3;  // equals primary_group when the data gives none

  friend bool operator==(const NumberInputSymbols&, const NumberInputSymbols&) = default;
};

// Writes the digits of a decimal with a locale's separators and grouping.
struct DecimalRenderer {
  std::string decimal;
  std::string grouping;
  std::array<std::string, 10> digits;
  std::uint8_t primary_group = 3;  // 0: never group
  std::uint8_t secondary_group = 3;
  std::uint8_t minimum_grouping = 1;  // integer digits needed beyond the primary group

  // The digits only, without any sign.
  void append_unsigned(std::string& out, const decimal::Decimal& value) const;
  std::string unsigned_text(const decimal::Decimal& value) const;
};

// What the decimal formatter of a locale uses: its input symbols and the
// renderer built from the same data.
struct DecimalFormatData {
  NumberInputSymbols symbols;
  DecimalRenderer renderer;
  std::string icu_locale;  // the library's locale id with the symbols' numbering system

  // The decimal with its typed sign ("-" or "+") in the locale's affixes.
  std::string format(const decimal::Decimal& value) const;
};

enum class DecimalDataFailure : std::uint8_t {
  data,     // the library could not build the formatter or load its data
  symbols,  // no decimal symbols were loaded
  digits,   // no decimal digits were loaded
};

struct DecimalFormatResult {
  std::optional<DecimalFormatData> data;
  DecimalDataFailure failure = DecimalDataFailure::data;
  std::string error;  // the locale library's failure text when there is no data
};

// Loads the decimal symbols of the locale's numbering system: its -u-nu-
// system where the data has symbols for it, else the locale's default; the
// digits of the -u-nu- system when it is a decimal system, else those of
// the loaded symbols. Algorithmic systems never supply digits.
DecimalFormatResult load_decimal_format(const locale::LocaleId& locale);

}  // namespace velto::i18n::number
