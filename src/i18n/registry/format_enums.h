/*
 * Holds one table of JSON names per enumeration, used in both directions, so that reading and
 * writing agree on the spelling.
 */
#pragma once

#include <string_view>

#include "i18n/registry/format_registry.h"

namespace velto::i18n {

// The JSON names of each enumeration, indexed by the enumerator's value.
inline constexpr std::string_view kProfileLengthNames[] = {"short", "medium", "long"};
// Tables are not interchangeable even where names repeat: "short" is index 1 here but 0 in
// kProfileLengthNames.
inline constexpr std::string_view kTimeZoneNameStyleNames[] = {"none", "short", "long"};
inline constexpr std::string_view kTemporalInputModeNames[] = {"strict_text", "segments"};
inline constexpr std::string_view kNumberNotationNames[] = {"decimal", "decimal_or_scientific"};
inline constexpr std::string_view kPercentAffixNames[] = {"required", "omit"};
inline constexpr std::string_view kRelativeTimeUnitNames[] = {"day"};
inline constexpr std::string_view kListKindNames[] = {"and", "or"};
inline constexpr std::string_view kListLengthNames[] = {"wide", "short", "narrow"};
inline constexpr std::string_view kUnitWidthNames[] = {"long", "short", "narrow"};

}  // namespace velto::i18n
