#pragma once
// Reading a percentage typed in a locale's own format into the exact ratio
// it stands for (the percentage divided by 100), as decimal text.
//
// Stable interface: the browser parser artifact calls
// `build_percent_parser` once per percent profile and writes what it
// learned: the `numbers` symbols and exactly three patterns in the order
// negative, explicitly signed, standard, each with `negative`, `prefix` and
// `suffix`. Keep that order and these fields.

#include <array>
#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/locale/locale_id.h"
#include "i18n/number/number_symbols.h"
#include "i18n/parse/parse_result.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::parse {

// What stands around the localized number in one percent pattern, bidi
// marks removed; either may be empty.
struct PercentPattern {
  std::string prefix;
  std::string suffix;
  bool negative = false;  // learned from the negative probe
  friend bool operator==(const PercentPattern&, const PercentPattern&) = default;
};

struct PercentInputParser {
  number::NumberInputSymbols numbers;      // scans the number between the affixes
  std::array<PercentPattern, 3> patterns;  // negative, explicitly signed, standard
};

// Index of each pattern in `PercentInputParser::patterns`.
inline constexpr std::size_t kNegativePercentPattern = 0;
inline constexpr std::size_t kSignedPercentPattern = 1;
inline constexpr std::size_t kStandardPercentPattern = 2;

// Learns the locale's percent affixes by formatting 1234567.89 and
// -1234567.89 with its percent patterns and cutting the localized number
// out. Errors: those of the number symbols; I18N_FORMAT_DATA "could not
// construct percent parser profile {name}: {why}"; I18N_PERCENT_PARSE_DATA
// when a probe does not hold the localized number.
I18nResult<PercentInputParser> build_percent_parser(const locale::LocaleId& locale, std::string_view profile_name);

// The text before and after the first occurrence of `localized_number` in
// a formatted probe, marks removed.
I18nResult<PercentPattern> split_percent_affixes(std::string_view probe_text, std::string_view localized_number,
                                                 bool negative, std::string_view profile_name);

// "required": the text must carry one of the patterns' affixes (bidi marks
// are ignored, bidi controls refused); "omit": the text is the bare number.
NumberParseResult parse_percent_input(const PercentInputParser& parser, PercentAffix affix, std::string_view text);

// A valid number result made negative for a negative pattern and divided
// by 100, every written place kept ("5" -> "0.05", "100" -> "1.00").
// Other results pass through.
NumberParseResult percent_input_to_ratio(NumberParseResult result, bool negative);

}  // namespace velto::i18n::parse
