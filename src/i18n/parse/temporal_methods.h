#pragma once
// The six date, time and date-time parsing methods of a compiled catalog,
// without the Python layer. In order: the profile and its input mode, the
// strict locale parse, the locale's digits, the formatter, the calendar
// check, the learned layout and its required fields, the scan, the field
// checks, the JSON result. Faults of the input are inside the JSON;
// everything else is the error.
//
// What is learned for a (locale, kind, length) is kept in a small bounded
// cache shared by all callers (month names take twelve renderings and more
// for other calendars); errors are never cached, so they are always those
// of the call in hand.

#include <optional>
#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::parse {

I18nResult<std::string> parse_date_json(const FormatRegistrySpec& registry, std::string_view locale,
                                        std::string_view profile, std::string_view input);
I18nResult<std::string> parse_date_segments_json(const FormatRegistrySpec& registry, std::string_view locale,
                                                 std::string_view profile, std::string_view year,
                                                 std::string_view month, std::string_view day);
I18nResult<std::string> parse_time_json(const FormatRegistrySpec& registry, std::string_view locale,
                                        std::string_view profile, std::string_view input);
I18nResult<std::string> parse_time_segments_json(const FormatRegistrySpec& registry, std::string_view locale,
                                                 std::string_view profile, std::string_view hour,
                                                 std::string_view minute, std::optional<std::string_view> second,
                                                 std::optional<std::string_view> day_period);
I18nResult<std::string> parse_datetime_json(const FormatRegistrySpec& registry, std::string_view locale,
                                            std::string_view profile, std::string_view input);
I18nResult<std::string> parse_datetime_segments_json(const FormatRegistrySpec& registry, std::string_view locale,
                                                     std::string_view profile, std::string_view year,
                                                     std::string_view month, std::string_view day,
                                                     std::string_view hour, std::string_view minute,
                                                     std::optional<std::string_view> second,
                                                     std::optional<std::string_view> day_period);

// Drops every learned layout (tests, and callers that reload locale data).
void clear_learned_temporal_input();

}  // namespace velto::i18n::parse
