#pragma once
// Writing direction of a locale, from its likely script.

#include <optional>
#include <string>
#include <string_view>

#include "i18n/locale/locale_id.h"

namespace velto::i18n::locale {

enum class Direction { ltr, rtl };

std::string_view direction_name(Direction direction);  // "ltr" or "rtl"

// The script subtag, or the first hit in the CLDR likely-subtags data for
// language+region, language, then "und"+region ("und" alone is never
// looked up). nullopt when nothing gives a script.
std::optional<std::string> likely_script(const LanguageId& id);

// Direction of a script code from the CLDR script metadata; nullopt for a
// script in neither list (Brai, Zyyy, Zinh, Zmth, unknown codes).
std::optional<Direction> script_direction(std::string_view script);

// Direction of a canonicalized locale.
std::optional<Direction> locale_direction(const LanguageId& id);

struct DirectionResult {
  std::optional<Direction> direction;  // nullopt also when error is set
  std::string error;                   // failure of parse_and_canonicalize_locale
};

// Parse, canonicalize, then derive the direction.
DirectionResult locale_direction(std::string_view text);

}  // namespace velto::i18n::locale
