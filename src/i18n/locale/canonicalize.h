#pragma once
// CLDR alias canonicalization of parsed locale identifiers.

#include <optional>
#include <string>
#include <string_view>

#include "i18n/locale/locale_id.h"

namespace velto::i18n::locale {

// Replaces deprecated and aliased language, script, region and variant
// subtags (also those of a -t- language) with their CLDR replacements.
// Extensions are already in canonical order from parsing.
void canonicalize_aliases(LocaleId& locale);

struct CanonicalLocale {
  std::optional<LocaleId> locale;
  std::string error;  // set when there is no locale
};

struct CanonicalText {
  std::optional<std::string> text;
  std::string error;  // set when there is no text
};

// Empty text: "locale must not be empty"; unparsable text: "invalid Unicode
// locale identifier {quoted}: {reason}". Otherwise the canonicalized locale.
CanonicalLocale parse_and_canonicalize_locale(std::string_view text);

// The canonical text of a locale, or the failure message of
// parse_and_canonicalize_locale.
CanonicalText canonicalize_locale(std::string_view text);

}  // namespace velto::i18n::locale
