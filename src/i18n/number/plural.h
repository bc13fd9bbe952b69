#pragma once
// Cardinal plural category of an exact decimal, with its visible fraction
// digits counted (1 and 1.0 differ), at any width.

#include <unicode/plurrule.h>

#include <optional>
#include <string>

#include "decimal/decimal.h"

namespace velto::i18n::number {

// "zero", "one", "two", "few", "many" or "other". The sign is ignored.
// nullopt when the library fails; std::bad_alloc when it ran out of memory
// meanwhile (whatever it answered).
std::optional<std::string> select_plural_category(const icu::PluralRules& rules, const decimal::Decimal& value);

// The same, with "other" when the library fails.
std::string plural_category(const icu::PluralRules& rules, const decimal::Decimal& value);

// A short decimal text with the same plural operands as the value: the
// rules only look at small residues and at whether digits are zero, so
// integer digits past the ninth and long fractions are folded.
std::string plural_operand_text(const decimal::Decimal& value);

}  // namespace velto::i18n::number
