/*
 * Runs the six parse calls, from a profile name and typed text to a JSON result. Each call checks
 * the profile's input mode, fetches or learns the locale's symbols, formatter and layout, scans
 * the input, checks the fields and writes the outcome. Learned entries are shared between calls
 * and threads through one cache, and date conversions on an entry are serialized by its mutex.
 * Profile, locale and formatter problems return as I18nError, while faults in the typed text are a
 * normal JSON result.
 */
#include "i18n/parse/temporal_methods.h"

#include <memory>
#include <mutex>
#include <tuple>

#include "i18n/icu/icu_memory.h"
#include "i18n/number/format_errors.h"
#include "i18n/number/number_format.h"
#include "i18n/parse/bounded_cache.h"
#include "i18n/parse/layout_learning.h"
#include "i18n/parse/segment_input.h"
#include "i18n/parse/temporal_fields.h"
#include "i18n/parse/temporal_input.h"
#include "i18n/parse/temporal_scan.h"
#include "json/quoted_form.h"

namespace velto::i18n::parse {

namespace {

using temporal::TemporalKind;

// Everything a parse call learns for one locale text, kind and length.
struct LearnedInput {
  number::NumberInputSymbols symbols;
  // Kept after the layout is learned because date checks still convert through its calendar.
  TemporalParser parser;
  TemporalInputLayout layout;  // month names and day periods filled where the layout needs them
  // Guards only the conversions; symbols and layout are not changed once the entry is filled, so
  // scans read them without the lock.
  std::mutex calendar_use;     // the parser's calendar is scratch state of each conversion
};

// The profile name is not part of the key, so profiles of the same kind and length share an entry.
// The locale is the text as passed in, so two spellings of one locale make two entries.
struct CacheKey {
  TemporalKind kind;
  ProfileLength length;
  std::string locale;
  friend auto operator<=>(const CacheKey&, const CacheKey&) = default;
};

using LearnedCache = BoundedCache<CacheKey, LearnedInput>;

LearnedCache& learned_cache() {
  // Built on the first call; the language makes that initialization happen once even when threads
  // race for it.
  static LearnedCache cache(128);  // each entry holds a date formatter
  return cache;
}

// What a method needs of the layout before it reads anything.
enum class Required : std::uint8_t { nothing, date_fields, datetime_fields, hour_and_minute };

// Returns nullopt when the layout has what the method needs. Faults in date and date-time layouts
// are worded by the shared helper, those in time layouts at the end of this function.
std::optional<I18nError> check_required(const TemporalInputLayout& layout, Required required,
                                        std::string_view profile_name) {
  static constexpr TemporalField kDate[] = {TemporalField::year, TemporalField::month, TemporalField::day};
  // Seconds and day period are left out, since a layout may do without them.
  static constexpr TemporalField kDateTime[] = {TemporalField::year, TemporalField::month, TemporalField::day,
                                                TemporalField::hour, TemporalField::minute};
  switch (required) {
    case Required::nothing: return std::nullopt;
    case Required::date_fields: return check_temporal_fields_supported(layout.fields, kDate, profile_name);
    case Required::datetime_fields: return check_temporal_fields_supported(layout.fields, kDateTime, profile_name);
    case Required::hour_and_minute:
      if (layout.has(TemporalField::hour) && layout.has(TemporalField::minute)) return std::nullopt;
      break;
  }
  // Only a time layout without an hour or a minute gets here.
  std::string message = "time profile ";
  json::append_quoted_form(message, profile_name);
  message += " did not resolve hour and minute fields";
  return I18nError::make(I18nErrorCode::TimeInputUnsupported, std::move(message));
}

I18nResult<TemporalParser> build_parser(TemporalKind kind, const locale::LocaleId& locale, ProfileLength length,
                                        std::string_view profile_name) {
  switch (kind) {
    case TemporalKind::date: return build_date_parser(locale, length, profile_name);
    case TemporalKind::time: return build_time_parser(locale, length, profile_name);
    case TemporalKind::datetime: break;
  }
  // Stands after the switch so that every path returns; the date-time case breaks to it.
  return build_datetime_parser(locale, length, profile_name);
}

// From the locale parse to the complete layout, in the order the errors
// are reported.
I18nResult<std::shared_ptr<LearnedInput>> learn(TemporalKind kind, ProfileLength length, std::string_view locale_text,
                                                std::string_view profile_name, Required required) {
  // The locale comes first because the number symbols and the formatter are both built from it.
  auto locale = number::parse_format_locale(locale_text);
  if (!locale) return std::move(locale.error());
  auto symbols = number::build_number_formatter(locale.value(), profile_name);
  if (!symbols) return std::move(symbols.error());
  auto parser = build_parser(kind, locale.value(), length, profile_name);
  if (!parser) return std::move(parser.error());
  // A time names no date, so time input works under the calendars that are refused here.
  if (kind != TemporalKind::time) {
    if (auto refused = check_input_calendar(*parser.value(), profile_name)) return std::move(*refused);
  }
  // The locale's digits are passed in along with the formatter whose layout is inspected.
  auto layout = inspect_temporal_parts(*parser.value(), LocaleDigits(symbols.value()), profile_name);
  if (!layout) return std::move(layout.error());
  // Comes before names are resolved, so a layout that lacks a needed field is reported ahead of
  // any fault in its month names or day periods.
  if (auto fault = check_required(layout.value(), required, profile_name)) return std::move(*fault);
  // Names are resolved only when the layout does not write the month as a number; otherwise the
  // list stays as the inspection left it.
  if (kind != TemporalKind::time && !layout.value().numeric_month) {
    auto names =
        kind == TemporalKind::date ? resolve_date_input(*parser.value()) : resolve_datetime_input(*parser.value());
    if (!names) return std::move(names.error());
    layout.value().month_names = std::move(names.value());
  }
  // A date has no day period. For the other kinds the list is needed only when the layout shows
  // one, as in a 12-hour format.
  if (kind != TemporalKind::date && layout.value().has(TemporalField::day_period)) {
    auto periods =
        kind == TemporalKind::time ? resolve_time_input(*parser.value()) : resolve_datetime_time_input(*parser.value());
    if (!periods) return std::move(periods.error());
    layout.value().day_periods = std::move(periods.value());
  }
  // The mutex makes the entry neither copyable nor movable, so it is created in place and its
  // other members are moved in.
  auto entry = std::make_shared<LearnedInput>();
  entry->symbols = std::move(symbols.value());
  entry->parser = std::move(parser.value());
  entry->layout = std::move(layout.value());
  return entry;
}

// As one use of the library: what was learned while memory ran out is
// neither returned nor kept. Kept only once the use has ended well: another
// thread may already have emptied the cache for that failure.
I18nResult<std::shared_ptr<LearnedInput>> learn_input(TemporalKind kind, ProfileLength length,
                                                      std::string_view locale_text, std::string_view profile_name,
                                                      Required required) {
  // Built before the lookup because the same key is used again to store a new entry.
  CacheKey key{kind, length, std::string(locale_text)};
  if (auto hit = learned_cache().find(key)) {
    // The entry may have been learned by a method that needed less. Time segments require nothing,
    // so a later strict time text that hits the same entry must still have its hour and minute
    // confirmed. The message also has to name this call's profile, not the one that filled the
    // cache.
    if (auto fault = check_required(hit->layout, required, profile_name)) return std::move(*fault);
    return hit;
  }
  // The cache is not locked across this step, so two threads that miss the same key may both learn
  // it, and each then returns its own entry.
  auto learned = icu_memory::use_library([&] { return learn(kind, length, locale_text, profile_name, required); });
  // Failures are not stored, so the next call with the same key tries again.
  if (learned) learned_cache().put(std::move(key), learned.value());
  return learned;
}

// Time results are never ambiguous: only incomplete stays apart.
TimeParseResult time_result_from(const TemporalScanError& error) {
  // Any severity other than incomplete, an ambiguous one included, is turned into invalid.
  const auto state = error.severity == ParseState::incomplete ? ParseState::incomplete : ParseState::invalid;
  return TimeParseResult::fail(state, error.kind);
}

DateParseResult checked_date(LearnedInput& learned, const TemporalFieldMap& fields,
                             const std::optional<DateInputProfile>& input) {
  // Taken before the library use and held until the check has finished. The lock belongs to the
  // entry, so calls on other entries do not wait for it.
  const std::lock_guard lock(learned.calendar_use);
  // Without an input or a window start, nullopt is passed on and a two-digit year comes out as
  // incomplete.
  return icu_memory::use_library(
      [&] { return check_date_fields(fields, input ? input->two_digit_year_start : std::nullopt, *learned.parser); });
}

DateTimeParseResult checked_datetime(LearnedInput& learned, const TemporalFieldMap& fields,
                                     const std::optional<DateTimeInputProfile>& input) {
  // The time half needs no calendar, but both halves are checked in one call, so the lock covers
  // them together.
  const std::lock_guard lock(learned.calendar_use);
  return icu_memory::use_library([&] {
    return check_datetime_fields(fields, input ? input->two_digit_year_start : std::nullopt, *learned.parser,
                                 learned.layout.hour_cycle);
  });
}

}  // namespace

I18nResult<std::string> parse_date_json(const FormatRegistrySpec& registry, std::string_view locale,
                                        std::string_view profile, std::string_view input) {
  // The mode check runs before anything is learned, so an unknown or unsuitable profile costs no
  // formatter build and leaves the cache alone.
  auto found = date_input_mode(registry.date, profile, TemporalInputMode::StrictText);
  if (!found) return std::move(found.error());
  auto learned = learn_input(TemporalKind::date, found.value()->length, locale, profile, Required::date_fields);
  if (!learned) return std::move(learned.error());
  // The reference stays valid because learned holds a share of the entry, even if another thread
  // empties the cache meanwhile.
  LearnedInput& l = *learned.value();
  auto scanned = scan_temporal_text(l.layout, input, l.symbols);
  // A scan fault ends the call here, before the lock is taken or the calendar is touched.
  if (!scanned) return write_date_parse_result(result_from<ParsedDate>(scanned.error));
  return write_date_parse_result(checked_date(l, *scanned.value, found.value()->input));
}

I18nResult<std::string> parse_date_segments_json(const FormatRegistrySpec& registry, std::string_view locale,
                                                 std::string_view profile, std::string_view year,
                                                 std::string_view month, std::string_view day) {
  auto found = date_input_mode(registry.date, profile, TemporalInputMode::Segments);
  if (!found) return std::move(found.error());
  // Uses the same key as strict text of this kind, length and locale, so either method can profit
  // from what the other learned.
  auto learned = learn_input(TemporalKind::date, found.value()->length, locale, profile, Required::date_fields);
  if (!learned) return std::move(learned.error());
  LearnedInput& l = *learned.value();
  auto scanned = parse_date_segments(l.layout, l.symbols, year, month, day);
  if (!scanned) return write_date_parse_result(result_from<ParsedDate>(scanned.error));
  return write_date_parse_result(checked_date(l, *scanned.value, found.value()->input));
}

I18nResult<std::string> parse_time_json(const FormatRegistrySpec& registry, std::string_view locale,
                                        std::string_view profile, std::string_view input) {
  auto found = time_input_mode(registry.time, profile, TemporalInputMode::StrictText);
  if (!found) return std::move(found.error());
  auto learned = learn_input(TemporalKind::time, found.value()->length, locale, profile, Required::hour_and_minute);
  if (!learned) return std::move(learned.error());
  // Const because a time check converts nothing: it reads the layout's hour cycle and takes no
  // lock.
  const LearnedInput& l = *learned.value();
  auto scanned = scan_temporal_text(l.layout, input, l.symbols);
  if (!scanned) return write_time_parse_result(time_result_from(scanned.error));
  return write_time_parse_result(check_time_fields(*scanned.value, l.layout.hour_cycle));
}

I18nResult<std::string> parse_time_segments_json(const FormatRegistrySpec& registry, std::string_view locale,
                                                 std::string_view profile, std::string_view hour,
                                                 std::string_view minute, std::optional<std::string_view> second,
                                                 std::optional<std::string_view> day_period) {
  auto found = time_input_mode(registry.time, profile, TemporalInputMode::Segments);
  if (!found) return std::move(found.error());
  // Hour and minute arrive as arguments, so the layout need not show them; it only decides about
  // the second and the day period.
  auto learned = learn_input(TemporalKind::time, found.value()->length, locale, profile, Required::nothing);
  if (!learned) return std::move(learned.error());
  const LearnedInput& l = *learned.value();
  auto scanned = parse_time_segments(l.layout, l.symbols, hour, minute, second, day_period);
  if (!scanned) return write_time_parse_result(time_result_from(scanned.error));
  return write_time_parse_result(check_time_fields(*scanned.value, l.layout.hour_cycle));
}

I18nResult<std::string> parse_datetime_json(const FormatRegistrySpec& registry, std::string_view locale,
                                            std::string_view profile, std::string_view input) {
  auto found = datetime_input_mode(registry.datetime, profile, TemporalInputMode::StrictText);
  if (!found) return std::move(found.error());
  // All five fields from year to minute must be in the layout, because the text is the only place
  // they can come from.
  auto learned = learn_input(TemporalKind::datetime, found.value()->length, locale, profile, Required::datetime_fields);
  if (!learned) return std::move(learned.error());
  LearnedInput& l = *learned.value();
  auto scanned = scan_temporal_text(l.layout, input, l.symbols);
  if (!scanned) return write_datetime_parse_result(result_from<ParsedDateTime>(scanned.error));
  return write_datetime_parse_result(checked_datetime(l, *scanned.value, found.value()->input));
}

I18nResult<std::string> parse_datetime_segments_json(const FormatRegistrySpec& registry, std::string_view locale,
                                                     std::string_view profile, std::string_view year,
                                                     std::string_view month, std::string_view day,
                                                     std::string_view hour, std::string_view minute,
                                                     std::optional<std::string_view> second,
                                                     std::optional<std::string_view> day_period) {
  auto found = datetime_input_mode(registry.datetime, profile, TemporalInputMode::Segments);
  if (!found) return std::move(found.error());
  // As with time segments, the caller names each field, so nothing is demanded of the layout.
  auto learned = learn_input(TemporalKind::datetime, found.value()->length, locale, profile, Required::nothing);
  if (!learned) return std::move(learned.error());
  LearnedInput& l = *learned.value();
  // Both halves are scanned before either is judged; when both have faults, the date's is the one
  // reported.
  auto date = parse_date_segments(l.layout, l.symbols, year, month, day);
  auto time = parse_time_segments(l.layout, l.symbols, hour, minute, second, day_period);
  if (!date) return write_datetime_parse_result(result_from<ParsedDateTime>(date.error));
  if (!time) return write_datetime_parse_result(result_from<ParsedDateTime>(time.error));
  // The date map holds year, month and day and the time map the fields from hour on, so the merge
  // overwrites nothing.
  date.value->merge(*time.value);
  return write_datetime_parse_result(checked_datetime(l, *date.value, found.value()->input));
}

// Drops only the cache's share of each entry: a call still running keeps its own until it returns,
// and later calls learn again.
void clear_learned_temporal_input() { learned_cache().clear(); }

}  // namespace velto::i18n::parse
