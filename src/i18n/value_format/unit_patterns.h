#pragma once
// Unit display patterns of the locale data: one pattern per cardinal plural
// category, looked up by width and unit id with locale fallback to root.

#include <unicode/locid.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/registry/format_registry.h"

namespace velto::i18n::value_format {

// Plural category ("one", "other", ...) -> pattern with "{0}". A long or
// narrow form that the locale's chain lacks is its short form, before the
// root's. nullopt when neither the locale, its parents nor the root have
// the unit, or its patterns lack "other".
std::optional<std::map<std::string, std::string>> find_unit_patterns(const icu::Locale& locale, UnitWidth width,
                                                                     std::string_view unit_id);

}  // namespace velto::i18n::value_format
