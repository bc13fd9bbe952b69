/*
 * Turns an enumerator into its JSON name by using its value as an index into the matching table,
 * the same tables the registry reader uses to go from name to enumerator.
 */
#include "i18n/registry/format_enums.h"

namespace velto::i18n {

// The index is used as it comes, so the value must be a declared enumerator; the returned view
// points into constant storage and stays valid.
std::string_view json_name(ProfileLength value) { return kProfileLengthNames[static_cast<int>(value)]; }
std::string_view json_name(TimeZoneNameStyle value) { return kTimeZoneNameStyleNames[static_cast<int>(value)]; }
std::string_view json_name(TemporalInputMode value) { return kTemporalInputModeNames[static_cast<int>(value)]; }
std::string_view json_name(NumberNotation value) { return kNumberNotationNames[static_cast<int>(value)]; }
std::string_view json_name(PercentAffix value) { return kPercentAffixNames[static_cast<int>(value)]; }
std::string_view json_name(RelativeTimeUnit value) { return kRelativeTimeUnitNames[static_cast<int>(value)]; }
std::string_view json_name(ListKind value) { return kListKindNames[static_cast<int>(value)]; }
std::string_view json_name(ListLength value) { return kListLengthNames[static_cast<int>(value)]; }
std::string_view json_name(UnitWidth value) { return kUnitWidthNames[static_cast<int>(value)]; }

}  // namespace velto::i18n
