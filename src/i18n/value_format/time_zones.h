#pragma once
// Time zones for the date-time formatter: our own case-insensitive index of
// the zone ids the locale data knows (the library's lookup is
// case-sensitive and maps unknown ids silently to Etc/Unknown), and the
// specific non-location zone name for an offset at an instant.

#include <unicode/locid.h>
#include <unicode/tzfmt.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/temporal/temporal_formatter.h"

namespace velto::i18n::value_format {

// The canonical zone id of an IANA id (or alias), compared ASCII
// case-insensitively; nullopt when the data does not know it.
std::optional<std::string_view> find_time_zone(std::string_view id);

// I18N_TIME_ZONE_DATA for an id that find_time_zone refuses.
I18nError unknown_time_zone_error(std::string_view id);

// Within ±18 hours, both bounds included (no absolute value of a 32-bit
// number, which would overflow for the lowest one).
constexpr bool valid_zone_offset(std::int64_t offset_seconds) {
  return offset_seconds >= -64800 && offset_seconds <= 64800;
}

// The zone's short or long specific name in the locale, chosen by the
// metazone in force at the instant and by whether the offset is the zone's
// standard or daylight offset then; any other offset gives the localized
// GMT offset. `names` is the locale's zone format. A fixed-offset zone (UTC, GMT, Etc/GMT±N) given another
// offset than its own is the unknown zone without an offset. nullopt with
// `status` set when the library fails.
std::optional<std::string> zone_display_name(const icu::TimeZoneFormat& names, std::string_view canonical_id,
                                             std::int32_t offset_seconds, std::int64_t epoch_seconds,
                                             temporal::ZoneNameForm form, UErrorCode& status);

}  // namespace velto::i18n::value_format
