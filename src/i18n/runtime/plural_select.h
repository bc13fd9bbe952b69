#pragma once
// Plural categories for the runtime: rule sets loaded once per bundle and a
// selection that reports failure instead of guessing "other".

#include <unicode/plurrule.h>

#include <memory>
#include <optional>
#include <string>

#include "decimal/decimal.h"
#include "i18n/error/i18n_error.h"
#include "i18n/locale/locale_id.h"

namespace velto::i18n::runtime {

enum class PluralKind : unsigned char { cardinal, ordinal };

// The locale's rules, with the locale data's fallback to its parents.
// I18N_PLURAL_DATA: "could not load {cardinal|ordinal} plural rules for
// {locale}: {reason}".
I18nResult<std::shared_ptr<const icu::PluralRules>> load_plural_rules(const locale::LocaleId& locale, PluralKind kind);

// "zero", "one", "two", "few", "many" or "other" for the value with its
// visible fraction digits (1.50 has two); nullopt when the library fails,
// std::bad_alloc when it ran out of memory.
std::optional<std::string> select_plural(const icu::PluralRules& rules, const decimal::Decimal& value);

}  // namespace velto::i18n::runtime
