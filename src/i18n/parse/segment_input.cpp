/*
 * Turns separately typed date and time segments into a map of raw field texts, leaving ranges to a
 * later check. A segment passes through one of two helpers with the same steps: refuse bidi
 * controls, strip bidi marks, match from the start, then require that nothing is left over. The
 * two parse functions read their fields in a fixed order and return at the first fault. The layout
 * decides whether month names, a second and a day period are accepted.
 */
#include "i18n/parse/segment_input.h"

#include "i18n/number/bidi_marks.h"
#include "i18n/parse/error_kinds.h"

namespace velto::i18n::parse {

namespace {

Scanned<std::string> scan_segment_digits(std::string_view segment, const LocaleDigits& digits, std::size_t max_digits) {
  // Tested on the segment as typed, before anything is removed from it.
  if (has_bidi_control(segment)) return invalid(kind::bidi_control);
  const std::string bare = number::strip_bidi_marks(segment);
  auto read = scan_date_field(bare, digits, max_digits);
  if (!read) return read.error;
  // The scanner stops at the first character it can't use, so a nonempty rest means the segment
  // holds more than its digits.
  if (!read.value->rest.empty()) return invalid(kind::foreign_or_invalid_digit);
  return std::move(read.value->text);
}

// A segment that must hold exactly one entry of a name table.
template <class Match>
Scanned<std::string> scan_segment_name(std::string_view segment, Match match, std::string_view trailing_kind) {
  if (has_bidi_control(segment)) return invalid(kind::bidi_control);
  const std::string bare = number::strip_bidi_marks(segment);
  auto read = match(std::string_view(bare));
  // The matcher's own error passes through unchanged; the caller's trailing kind is used only for
  // text left after a matched name.
  if (!read) return read.error;
  if (!read.value->rest.empty()) return invalid(trailing_kind);
  return std::move(read.value->text);
}

}  // namespace

Scanned<std::string> scan_segment_field(std::string_view segment, const number::NumberInputSymbols& symbols,
                                        std::size_t max_digits) {
  return scan_segment_digits(segment, LocaleDigits(symbols), max_digits);
}

Scanned<TemporalFieldMap> parse_date_segments(const TemporalInputLayout& layout,
                                              const number::NumberInputSymbols& symbols, std::string_view year,
                                              std::string_view month, std::string_view day) {
  const LocaleDigits digits(symbols);
  TemporalFieldMap map;
  auto year_digits = scan_segment_digits(year, digits, kMaxYearDigits);
  if (!year_digits) return year_digits.error;
  map.set(TemporalField::year, std::move(*year_digits.value));

  auto month_text = scan_segment_digits(month, digits, kMaxFieldDigits);
  // Digits are tried first, and any fault of theirs sends the segment to the names when the layout
  // writes names. The error reported is then the name scan's, not the digit scan's. In a numeric
  // layout the digit fault stands.
  if (!month_text && !layout.numeric_month) {
    month_text = scan_segment_name(
        month, [&](std::string_view text) { return match_month_name(layout.month_names, text); },
        kind::trailing_month_input);
  }
  if (!month_text) return month_text.error;
  map.set(TemporalField::month, std::move(*month_text.value));

  auto day_digits = scan_segment_digits(day, digits, kMaxFieldDigits);
  if (!day_digits) return day_digits.error;
  map.set(TemporalField::day, std::move(*day_digits.value));
  return map;
}

Scanned<TemporalFieldMap> parse_time_segments(const TemporalInputLayout& layout,
                                              const number::NumberInputSymbols& symbols, std::string_view hour,
                                              std::string_view minute, std::optional<std::string_view> second,
                                              std::optional<std::string_view> day_period) {
  const LocaleDigits digits(symbols);
  TemporalFieldMap map;
  auto hour_digits = scan_segment_digits(hour, digits, kMaxFieldDigits);
  if (!hour_digits) return hour_digits.error;
  map.set(TemporalField::hour, std::move(*hour_digits.value));
  auto minute_digits = scan_segment_digits(minute, digits, kMaxFieldDigits);
  if (!minute_digits) return minute_digits.error;
  map.set(TemporalField::minute, std::move(*minute_digits.value));

  if (layout.has(TemporalField::second)) {
    // Only nullopt counts as missing here; an empty second goes on to the digit scan.
    if (!second) return incomplete(kind::missing_second);
    auto second_digits = scan_segment_digits(*second, digits, kMaxFieldDigits);
    if (!second_digits) return second_digits.error;
    map.set(TemporalField::second, std::move(*second_digits.value));
  } else if (second && !second->empty()) {
    // Without a second in the layout, nullopt and an empty text are both accepted and set no
    // field; only typed text is refused.
    return invalid(kind::unexpected_second);
  }

  if (layout.has(TemporalField::day_period)) {
    // The day period follows the same rule as the second, with a name match in place of digits.
    if (!day_period) return incomplete(kind::missing_day_period);
    auto period = scan_segment_name(
        *day_period, [&](std::string_view text) { return match_day_period(layout.day_periods, text); },
        kind::trailing_day_period_input);
    if (!period) return period.error;
    map.set(TemporalField::day_period, std::move(*period.value));
  } else if (day_period && !day_period->empty()) {
    return invalid(kind::unexpected_day_period);
  }
  return map;
}

}  // namespace velto::i18n::parse
