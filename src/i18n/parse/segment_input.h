#pragma once
// Reading a date, time or date-time typed as separate segments (one text
// box per field; no separators) into the raw text of each field.

#include <optional>
#include <string_view>

#include "i18n/number/number_symbols.h"
#include "i18n/parse/temporal_scan.h"

namespace velto::i18n::parse {

// One numeric segment: bidi controls refused, marks removed, then only the
// locale's digits, at most `max_digits`.
Scanned<std::string> scan_segment_field(std::string_view segment, const number::NumberInputSymbols& symbols,
                                        std::size_t max_digits);

// Year, month and day, in that order; the first fault is the result. A
// month of digits is accepted in a layout that writes month names too.
Scanned<TemporalFieldMap> parse_date_segments(const TemporalInputLayout& layout,
                                              const number::NumberInputSymbols& symbols, std::string_view year,
                                              std::string_view month, std::string_view day);

// Hour, minute, then the second and the day period as the layout shows
// them (absent: nullopt).
Scanned<TemporalFieldMap> parse_time_segments(const TemporalInputLayout& layout,
                                              const number::NumberInputSymbols& symbols, std::string_view hour,
                                              std::string_view minute, std::optional<std::string_view> second,
                                              std::optional<std::string_view> day_period);

}  // namespace velto::i18n::parse
