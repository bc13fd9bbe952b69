#pragma once
// Reading a number typed in a locale's own format into its exact decimal
// text: sign, digits in groups, decimal separator, fraction, and (for the
// scientific notation) an exponent. Every fault of the input is a result.
//
// Stable interface: the browser parser artifact carries the
// `NumberInputSymbols` fields and the notation that these rules read, and
// a script in the browser must reach the same results. Changing a rule here
// changes what the artifact's readers have to do.

#include <string_view>

#include "i18n/number/number_symbols.h"
#include "i18n/parse/parse_result.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::parse {

// The value text of a valid result: "-" for a negative number (negative
// zero included), the integer digits as typed without grouping, then "."
// and the fraction digits when a decimal separator was typed; all as ASCII
// digits, with leading and trailing zeros kept ("-0012.50" stays so). At
// most 32768 integer and 32768 fraction digits. Texts such as "007", "-00"
// or "00.12" are valid here on purpose: the parser reports what was typed,
// and a message argument check that wants canonical decimals refuses them.
//
// The text is read as given: nothing is trimmed or normalized. Beyond the
// plain rules: where the grouping separator is white space (U+202F in
// French, U+00A0 in Russian), U+0020, U+00A0 and U+202F each count as it,
// since people type the space their keyboard has; a final grouping
// separator that is white space is incomplete like any unfinished group,
// not a "whitespace" fault; and the locale's sign affixes match with or
// without the bidi marks that the data puts into them (Persian
// "\u200e\u2212").
NumberParseResult parse_localized_number(const number::NumberInputSymbols& symbols, std::string_view text);

// `parse_localized_number` under a profile's notation. With
// DecimalOrScientific the first ASCII "E" or "e" starts an exponent:
// an optional ASCII sign and the locale's digits, at most 32767; the
// mantissa's digits move by the exponent and every written place is kept
// ("1.50e1" is "15.0", "0e2" is "000").
NumberParseResult parse_number_input(const number::NumberInputSymbols& symbols, NumberNotation notation,
                                     std::string_view text);

}  // namespace velto::i18n::parse
