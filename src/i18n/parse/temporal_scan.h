#pragma once
// Reading a typed date, time or date-time text against its layout, field
// by field, into the raw text of each field. Pieces shared with the
// segment input: one numeric field, one month name, one day period.

#include <optional>
#include <string>
#include <string_view>

#include "i18n/number/number_symbols.h"
#include "i18n/parse/input_text.h"
#include "i18n/parse/parse_result.h"
#include "i18n/parse/temporal_layout.h"

namespace velto::i18n::parse {

// A scanner's value, or the refusal that stopped it.
template <class T>
struct Scanned {
  Scanned(T v) : value(std::move(v)) {}
  Scanned(TemporalScanError e) : error(e) {}
  explicit operator bool() const { return value.has_value(); }

  std::optional<T> value;
  TemporalScanError error;
};

// What one field scanner read, and the text after it.
struct FieldText {
  std::string text;
  std::string_view rest;
};

// Year fields take at most 5 digits, all others 2.
inline constexpr std::size_t kMaxYearDigits = 5;
inline constexpr std::size_t kMaxFieldDigits = 2;

// The locale's digits at the start of the text, as ASCII.
// "missing_date_field" (incomplete) for an empty text,
// "foreign_or_invalid_digit" when the first character is no digit,
// "date_field_too_long" for a digit past the maximum.
Scanned<FieldText> scan_date_field(std::string_view text, const LocaleDigits& digits, std::size_t max_digits);
Scanned<FieldText> scan_date_field(std::string_view text, const number::NumberInputSymbols& symbols,
                                   std::size_t max_digits);

// The longest month name that starts the text (byte for byte, complete
// names only: a partly typed "Ma" is unknown, not incomplete): its month
// number in ASCII. "missing_month_name",
// "unknown_month_name", "ambiguous_month_name" for a name of several months.
Scanned<FieldText> match_month_name(const std::vector<MonthNameEntry>& names, std::string_view text);

// The longest day period that starts the text: "am" or "pm".
// "missing_day_period", "unknown_day_period".
Scanned<FieldText> match_day_period(const std::vector<DayPeriodEntry>& periods, std::string_view text);

// The whole text against the layout: bidi controls refused, bidi marks
// ignored anywhere, every literal and field in order, nothing after.
Scanned<TemporalFieldMap> scan_temporal_text(const TemporalInputLayout& layout, std::string_view text,
                                             const number::NumberInputSymbols& symbols);

}  // namespace velto::i18n::parse
