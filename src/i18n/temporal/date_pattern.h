#pragma once
// Edits of the locale library's date and time patterns (UTF-16, with
// quoted literals): dropping the zone from time-of-day patterns, the hour
// letters of a requested hour cycle, and adding a zone name.

#include <unicode/dtptngen.h>
#include <unicode/unistr.h>

#include <string_view>

namespace velto::i18n::temporal {

// The pattern without zone fields (z, Z, O, v, V, X, x) and without the
// spaces, marks and empty brackets left around them.
icu::UnicodeString strip_zone_fields(const icu::UnicodeString& pattern);

// Whether the pattern has a field with this letter.
bool has_field(const icu::UnicodeString& pattern, char16_t letter);

// The pattern rewritten for the hour cycle of a -u-hc- value ("h11", "h12",
// "h23", "h24"): the generator places the day period for the new cycle and
// every hour field takes the cycle's letter. Other values, and patterns
// without an hour, come back unchanged.
icu::UnicodeString apply_hour_cycle(const icu::UnicodeString& pattern, std::string_view hour_cycle,
                                    icu::DateTimePatternGenerator& generator, UErrorCode& status);

// The time pattern with a zone name field (`count` letters z: 1 short, 4
// long) where the locale puts one; the hour letter is kept.
icu::UnicodeString add_zone_field(const icu::UnicodeString& time_pattern, int count,
                                  icu::DateTimePatternGenerator& generator, UErrorCode& status);

}  // namespace velto::i18n::temporal
