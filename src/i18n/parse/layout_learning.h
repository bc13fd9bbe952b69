#pragma once
// Learning a temporal input layout from the locale's own formatter: a
// fixed probe value is rendered with its typed parts, and the fields, the
// texts between them, the month names and the day periods are read back.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/error/i18n_error.h"
#include "i18n/parse/input_text.h"
#include "i18n/parse/temporal_layout.h"
#include "i18n/temporal/temporal_formatter.h"

namespace velto::i18n::parse {

// The layout probe: 1987-11-23 at 13:47:59 (a time kind ignores the date,
// a date kind the time).
inline constexpr temporal::IsoDate kLayoutProbeDate{1987, 11, 23};
inline constexpr temporal::WallTime kLayoutProbeTime{13, 47, 59, 0};

// The rendered probe with its parts at UTF-8 byte offsets; nullopt when
// the formatter fails.
std::optional<temporal::RenderedParts> collect_temporal_parts(const temporal::TemporalFormatter& formatter,
                                                              const temporal::IsoDate& date,
                                                              const temporal::WallTime& time);

// The text of the first part with this category and name, bidi marks
// removed; nothing when there is none. I18N_TEMPORAL_INPUT_DATA "could not
// inspect temporal parts" when rendering fails.
I18nResult<std::optional<std::string>> find_part_text(const temporal::TemporalFormatter& formatter,
                                                      const temporal::IsoDate& date, const temporal::WallTime& time,
                                                      std::string_view category, std::string_view name);

// The layout of the formatter's layout probe, with empty month names and
// day periods; `numeric_month` says whether the month is written in the
// locale's digits. The hour cycle is the pattern's own hour letter.
// I18N_TEMPORAL_INPUT_DATA or I18N_TEMPORAL_INPUT_UNSUPPORTED.
I18nResult<TemporalInputLayout> inspect_temporal_parts(const temporal::TemporalFormatter& formatter,
                                                       const LocaleDigits& digits, std::string_view profile_name);

// I18N_TEMPORAL_INPUT_UNSUPPORTED "temporal profile {name} did not resolve
// the required fields" when one of `required` is not in `fields`.
std::optional<I18nError> check_temporal_fields_supported(const std::vector<TemporalField>& fields,
                                                         std::span<const TemporalField> required,
                                                         std::string_view profile_name);

// Every month text the formatter writes for a day of the ISO year 2024,
// with the months of its calendar written so (sorted by text). A month is
// rendered once, not once per day: its text does not depend on the day.
I18nResult<std::vector<MonthNameEntry>> resolve_date_input(const temporal::TemporalFormatter& formatter);
I18nResult<std::vector<MonthNameEntry>> resolve_datetime_input(const temporal::TemporalFormatter& formatter);

// The day-period texts of 01:05:09 (am) and 13:05:09 (pm); a text met
// twice is kept once, as am.
I18nResult<std::vector<DayPeriodEntry>> resolve_time_input(const temporal::TemporalFormatter& formatter);
I18nResult<std::vector<DayPeriodEntry>> resolve_datetime_time_input(const temporal::TemporalFormatter& formatter);

// The hour cycle of a pattern's first hour letter outside quotes (h, K, H,
// k); nullopt without one.
std::optional<HourCycle> pattern_hour_cycle(std::string_view pattern);

}  // namespace velto::i18n::parse
