#pragma once
// Relative time in days: the locale's long day patterns (future for zero
// and positive values, past for negative ones) chosen by the plural
// category of the value, always with the number written out.

#include <unicode/plurrule.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "decimal/decimal.h"
#include "i18n/locale/locale_id.h"
#include "i18n/number/number_symbols.h"

namespace velto::i18n::number {

struct RelativeTimeFormatter {
  DecimalFormatData number;
  std::shared_ptr<const icu::PluralRules> plural_rules;
  std::map<std::string, std::string> future;  // plural category -> pattern with {0}
  std::map<std::string, std::string> past;
};

struct RelativeTimeFormatterResult {
  std::optional<RelativeTimeFormatter> formatter;
  std::string error;  // the locale library's failure text
};

// Day field, long width, with locale fallback down to the root data.
RelativeTimeFormatterResult build_relative_time_formatter(const locale::LocaleId& locale);

// `magnitude` is the value without its sign (every visible digit kept);
// `negative` selects the past patterns (set for -0 too).
std::string render_relative_time_text(const RelativeTimeFormatter& formatter, const decimal::Decimal& magnitude,
                                      bool negative);

}  // namespace velto::i18n::number
