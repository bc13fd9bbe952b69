#pragma once
// Which subtags the CLDR alias data can replace, read once from the locale
// data. Most identifiers contain none of them and are already canonical, so
// they skip the locale library's (much slower) canonicalization.

#include "i18n/locale/locale_id.h"

namespace velto::i18n::locale {

// False when no subtag of the id appears in any alias rule: the alias
// canonicalization would return it unchanged.
bool may_have_alias(const LanguageId& id);
// The same for an id of a language, a script and a region only (each may
// be empty), without building a LanguageId.
bool may_have_alias(std::string_view language, std::string_view script, std::string_view region);

}  // namespace velto::i18n::locale
