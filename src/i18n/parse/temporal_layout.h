#pragma once
// How a date, time or date-time is typed in one locale and profile: the
// fields in display order, the texts around them, month names and day
// periods. Learned from the locale's formatter (layout_learning.h) or built
// by hand; read by the text and segment scanners.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::i18n::parse {

enum class TemporalField : std::uint8_t { year = 0, month, day, hour, minute, second, day_period };
inline constexpr std::size_t kTemporalFieldCount = 7;

enum class DayPeriod : std::uint8_t { am = 0, pm = 1 };

// How the layout counts hours, from its own hour letter. With a day period:
// `h12` 1..12 (the default), `h11` 0..11. Without: `h23` 0..23 (the
// default), `h24` 1..24 where 24 is midnight.
enum class HourCycle : std::uint8_t { h12, h11, h23, h24 };

struct MonthNameEntry {
  std::string text;                  // as rendered, bidi marks removed
  std::vector<std::uint8_t> months;  // months of the calendar written so, in the order first met
  friend bool operator==(const MonthNameEntry&, const MonthNameEntry&) = default;
};

struct DayPeriodEntry {
  std::string text;
  DayPeriod period = DayPeriod::am;
  friend bool operator==(const DayPeriodEntry&, const DayPeriodEntry&) = default;
};

struct TemporalInputLayout {
  std::vector<TemporalField> fields;  // at least one
  // One more than `fields`: before the first, between each two (never
  // empty), after the last. No bidi marks.
  std::vector<std::string> literals;
  std::vector<MonthNameEntry> month_names;  // sorted by bytes, distinct texts
  std::vector<DayPeriodEntry> day_periods;  // at most two; am first
  bool numeric_month = true;                // also true without a month
  std::optional<HourCycle> hour_cycle;      // unset: the defaults above

  bool has(TemporalField field) const;
};

// The text read for each field: ASCII digits as typed (leading zeros kept),
// a month read by name as its number, a day period as "am" or "pm".
class TemporalFieldMap {
 public:
  const std::optional<std::string>& get(TemporalField f) const { return texts_[static_cast<std::size_t>(f)]; }
  void set(TemporalField f, std::string text) { texts_[static_cast<std::size_t>(f)] = std::move(text); }
  void erase(TemporalField f) { texts_[static_cast<std::size_t>(f)].reset(); }
  // Adds every field of `other`, replacing what is there.
  void merge(const TemporalFieldMap& other);
  friend bool operator==(const TemporalFieldMap&, const TemporalFieldMap&) = default;

 private:
  std::array<std::optional<std::string>, kTemporalFieldCount> texts_;
};

// "year", "month", "day", "hour", "minute", "second", "dayPeriod".
std::string_view part_name(TemporalField field);

}  // namespace velto::i18n::parse
