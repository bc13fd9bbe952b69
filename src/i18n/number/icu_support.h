#pragma once
// Small bridges to the locale library used by the number formatting cores.

#include <unicode/dcfmtsym.h>
#include <unicode/formattedvalue.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/resbund.h>
#include <unicode/unum.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/locale/locale_id.h"
#include "i18n/number/number_symbols.h"

namespace velto::i18n::number {

std::string to_utf8(std::u16string_view text);

// ICU reports running out of memory as a status: thrown as std::bad_alloc
// (MemoryError at the boundary), not taken for missing data.
void throw_if_out_of_memory(UErrorCode status);

// The library's locale for a parsed identifier: language, script, region,
// variants (unless there are too many to name any data) and the -u-nu-
// keyword; other extensions do not select number data. A language the
// library has no data for takes root.
icu::Locale icu_locale(const locale::LocaleId& locale, UErrorCode& status);

// A resource at a "/"-separated path of the locale data, with parent
// fallback; root's data for a language without data of its own.
std::optional<icu::ResourceBundle> find_resource(const char* locale_name, const char* path);

// Whether the locale data (with parent fallback) has a resource at the
// "/"-separated path.
bool resource_exists(const char* locale_name, const char* path);

// CLDR minimum grouping digits of the locale (1 when the data gives none).
std::uint8_t minimum_grouping_digits(const icu::Locale& locale);

// One of the locale's number symbols, in UTF-8.
std::string symbol_text(const icu::DecimalFormatSymbols& symbols, icu::DecimalFormatSymbols::ENumberFormatSymbol which);

// Grouping sizes of the locale's number pattern of `style` (0: never
// group); the secondary size equals the primary when the pattern gives
// none. nullopt with `status` set when the pattern cannot be read.
struct GroupingSizes {
  std::uint8_t primary = 0;
  std::uint8_t secondary = 0;
};
std::optional<GroupingSizes> pattern_grouping(const icu::Locale& locale, UNumberFormatStyle style, UErrorCode& status);
// The grouping sizes that a number pattern gives ("#,##,##0.###": 3 then 2).
GroupingSizes grouping_of_pattern(std::u16string_view pattern);

// The affixes with which the formatter writes `value`: text before the first
// and after the last digit or separator field.
std::optional<AffixPair> probe_affixes(const icu::number::LocalizedNumberFormatter& formatter, int64_t value,
                                       UErrorCode& status);

}  // namespace velto::i18n::number
