/*
 * Derives the layout of temporal input by rendering known dates and times and reading the typed
 * parts back. inspect_temporal_parts turns one probe into an alternating list of literals and
 * fields, and the resolve functions collect month names or day periods from further probes through
 * find_part_text. Part offsets count UTF-8 bytes of the rendered text and are checked before any
 * slice is taken. Bidi marks are removed from learned texts, so input has to lose its marks too
 * before it is compared with them.
 */
#include "i18n/parse/layout_learning.h"

#include <algorithm>
#include <map>

#include "i18n/number/bidi_marks.h"
#include "json/quoted_form.h"
#include "text/utf8.h"

namespace velto::i18n::parse {

namespace {

constexpr temporal::WallTime kMonthProbeTime{13, 47, 59, 0};
constexpr temporal::IsoDate kDayPeriodProbeDate{2026, 8, 10};
// Both probes share one date and lie exactly twelve hours apart, so the half of the day is all
// that differs between them.
constexpr temporal::WallTime kMorningProbe{1, 5, 9, 0};
constexpr temporal::WallTime kAfternoonProbe{13, 5, 9, 0};

I18nError parts_error() {
  return I18nError::make(I18nErrorCode::TemporalInputData, "could not inspect temporal parts");
}

// `what` is the rest of a sentence whose subject is the quoted profile name, so it starts with a
// verb, as in "resolved no editable fields".
I18nError profile_error(I18nErrorCode code, std::string_view profile_name, std::string_view what) {
  std::string message = "temporal profile ";
  json::append_quoted_form(message, profile_name);
  message += ' ';
  message += what;
  return I18nError::make(code, std::move(message));
}

// Tries each enum value from 0 up to the count, so the fields must stay numbered without gaps.
std::optional<TemporalField> editable_field(std::string_view name) {
  for (std::uint8_t i = 0; i < kTemporalFieldCount; ++i) {
    const auto f = static_cast<TemporalField>(i);
    if (part_name(f) == name) return f;
  }
  return std::nullopt;
}

// "11" passes in a locale with ASCII digits, while "Nov" fails at its first character. Empty text
// would pass too; the caller rejects empty parts beforehand.
bool all_locale_digits(std::string_view text, const LocaleDigits& digits) {
  for (std::size_t i = 0; i < text.size();) {
    if (digits.value(utf8::decode(text, i)) < 0) return false;
  }
  return true;
}

// Walks all 366 days of 2024 in the formatter's own calendar and renders when the calendar month
// changes. Walking days rather than ISO months matters because another calendar's months can begin
// in the middle of an ISO month. With a Gregorian calendar this comes to twelve renderings.
I18nResult<std::vector<MonthNameEntry>> learn_month_names(const temporal::TemporalFormatter& formatter) {
  std::map<std::string, std::vector<std::uint8_t>> names;  // byte order
  std::optional<temporal::CalendarDate> previous;
  const auto same_month = [](const temporal::CalendarDate& a, const temporal::CalendarDate& b) {
    // The year and leap flag count as well: a leap month may carry its neighbour's number and
    // still be written differently.
    return a.era == b.era && a.extended_year == b.extended_year && a.month == b.month && a.leap_month == b.leap_month;
  };
  for (unsigned month = 1; month <= 12; ++month) {
    const unsigned last = temporal::iso_days_in_month(2024, month);
    for (unsigned day = 1; day <= last; ++day) {
      const temporal::IsoDate date{2024, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
      const auto converted = formatter.to_calendar(date);
      if (!converted) return parts_error();
      // Days of one calendar month write the same month text.
      if (previous && same_month(*previous, *converted)) continue;
      previous = converted;
      auto text = find_part_text(formatter, date, kMonthProbeTime, "datetime", "month");
      if (!text) return std::move(text.error());
      if (!text.value()) continue;
      auto& months = names[std::move(*text.value())];
      // A lunar month cut off by the start of 2024 can come round again in December with the same
      // text and number, and is listed once. Different numbers under one text are all kept, which
      // leaves that text ambiguous.
      if (std::find(months.begin(), months.end(), converted->month) == months.end()) {
        months.push_back(converted->month);
      }
    }
  }
  std::vector<MonthNameEntry> out;
  out.reserve(names.size());
  for (auto& [text, months] : names) out.push_back({text, std::move(months)});
  return out;
}

I18nResult<std::vector<DayPeriodEntry>> learn_day_periods(const temporal::TemporalFormatter& formatter) {
  std::vector<DayPeriodEntry> out;
  for (const auto& [time, period] :
       {std::pair{kMorningProbe, DayPeriod::am}, std::pair{kAfternoonProbe, DayPeriod::pm}}) {
    auto text = find_part_text(formatter, kDayPeriodProbeDate, time, "datetime", "dayPeriod");
    if (!text) return std::move(text.error());
    // A pattern without a day period, such as a 24-hour one, leaves the list empty and is not an
    // error.
    if (!text.value()) continue;
    const bool seen =
        std::any_of(out.begin(), out.end(), [&](const DayPeriodEntry& e) { return e.text == *text.value(); });
    if (!seen) out.push_back({std::move(*text.value()), period});
  }
  return out;
}

}  // namespace

std::optional<temporal::RenderedParts> collect_temporal_parts(const temporal::TemporalFormatter& formatter,
                                                              const temporal::IsoDate& date,
                                                              const temporal::WallTime& time) {
  return formatter.render(date, time);
}

// Has three outcomes: an error, a success holding no text, and a success holding the text. Callers
// must test the result first and the optional inside it second.
I18nResult<std::optional<std::string>> find_part_text(const temporal::TemporalFormatter& formatter,
                                                      const temporal::IsoDate& date, const temporal::WallTime& time,
                                                      std::string_view category, std::string_view name) {
  const auto rendered = collect_temporal_parts(formatter, date, time);
  if (!rendered) return parts_error();
  for (const auto& part : rendered->parts) {
    if (part.category != category || part.name != name) continue;
    // Together these tests give start <= end <= size, without which substr could throw or the
    // length could wrap around.
    if (part.end > rendered->text.size() || part.start > part.end) return parts_error();
    return std::optional(
        number::strip_bidi_marks(std::string_view(rendered->text).substr(part.start, part.end - part.start)));
  }
  return std::optional<std::string>();
}

I18nResult<TemporalInputLayout> inspect_temporal_parts(const temporal::TemporalFormatter& formatter,
                                                       const LocaleDigits& digits, std::string_view profile_name) {
  const auto rendered = collect_temporal_parts(formatter, kLayoutProbeDate, kLayoutProbeTime);
  if (!rendered) return parts_error();
  struct Taken {
    std::size_t start;
    std::size_t end;
    TemporalField field;
  };
  std::vector<Taken> taken;
  for (const auto& part : rendered->parts) {
    // Skipped parts are not lost: their characters fall into the literal around them, so an era's
    // text becomes part of what the input must match.
    if (part.category != "datetime" || part.name == "era") continue;
    const auto field = editable_field(part.name);
    if (!field) {
      std::string what = "needs the unsupported field ";
      json::append_quoted_form(what, part.name);
      return profile_error(I18nErrorCode::TemporalInputUnsupported, profile_name, what);
    }
    taken.push_back({part.start, part.end, *field});
  }
  if (taken.empty())
    return profile_error(I18nErrorCode::TemporalInputUnsupported, profile_name, "resolved no editable fields");
  // The loop below cuts the text from left to right, so the fields must be in order of position
  // whatever order the parts came in.
  std::stable_sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });

  const std::string_view text = rendered->text;
  TemporalInputLayout layout;
  std::size_t previous_end = 0;
  for (const auto& t : taken) {
    // Parts at 0 to 2 and 1 to 3 fail because 1 < 2. The test comes before the slices, whose
    // unsigned lengths would wrap around on an overlap.
    if (t.start < previous_end || t.end <= t.start || t.end > text.size()) {
      return profile_error(I18nErrorCode::TemporalInputData, profile_name, "returned overlapping or invalid parts");
    }
    layout.literals.push_back(number::strip_bidi_marks(text.substr(previous_end, t.start - previous_end)));
    if (t.field == TemporalField::month) {
      layout.numeric_month = all_locale_digits(text.substr(t.start, t.end - t.start), digits);
    }
    layout.fields.push_back(t.field);
    previous_end = t.end;
  }
  // Closes the list, so there is one more literal than fields: literals[i] stands before fields[i]
  // and the last one follows the final field.
  layout.literals.push_back(number::strip_bidi_marks(text.substr(previous_end)));
  // Only inner literals need text. "23.11.1987" gives "", ".", "." and "", and the loop looks at 1
  // and 2. Marks are already stripped, so a separator made of nothing else counts as empty.
  for (std::size_t i = 1; i + 1 < layout.literals.size(); ++i) {
    if (layout.literals[i].empty()) {
      return profile_error(I18nErrorCode::TemporalInputUnsupported, profile_name,
                           "has no visible separator between fields");
    }
  }
  // The probe's text could not settle this: 13 o'clock is written 1 under both h12 and h11, and 13
  // under both h23 and h24.
  if (layout.has(TemporalField::hour)) layout.hour_cycle = pattern_hour_cycle(formatter.pattern());
  return layout;
}

std::optional<I18nError> check_temporal_fields_supported(const std::vector<TemporalField>& fields,
                                                         std::span<const TemporalField> required,
                                                         std::string_view profile_name) {
  // Order and extra fields do not matter, and an empty `required` passes. A returned value means
  // failure.
  for (const auto f : required) {
    if (std::find(fields.begin(), fields.end(), f) == fields.end()) {
      return profile_error(I18nErrorCode::TemporalInputUnsupported, profile_name,
                           "did not resolve the required fields");
    }
  }
  return std::nullopt;
}

I18nResult<std::vector<MonthNameEntry>> resolve_date_input(const temporal::TemporalFormatter& formatter) {
  return learn_month_names(formatter);
}

I18nResult<std::vector<MonthNameEntry>> resolve_datetime_input(const temporal::TemporalFormatter& formatter) {
  return learn_month_names(formatter);
}

I18nResult<std::vector<DayPeriodEntry>> resolve_time_input(const temporal::TemporalFormatter& formatter) {
  return learn_day_periods(formatter);
}

I18nResult<std::vector<DayPeriodEntry>> resolve_datetime_time_input(const temporal::TemporalFormatter& formatter) {
  return learn_day_periods(formatter);
}

std::optional<HourCycle> pattern_hour_cycle(std::string_view pattern) {
  bool quoted = false;
  for (const char c : pattern) {
    if (c == '\'') {
      quoted = !quoted;  // '' inside or outside quotes toggles twice
      continue;
    }
    // Quoted letters are literal text: in "'h' HH" the first h is passed over and H gives h23.
    if (quoted) continue;
    switch (c) {
      case 'h': return HourCycle::h12;
      case 'K': return HourCycle::h11;
      case 'H': return HourCycle::h23;
      case 'k': return HourCycle::h24;
      default: break;
    }
  }
  return std::nullopt;
}

}  // namespace velto::i18n::parse
