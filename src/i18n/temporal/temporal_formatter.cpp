/*
 * Writes dates and times in a locale's style through the ICU library, and converts dates between
 * ISO and the locale's calendar. build settles the locale, the pattern and a strict GMT calendar,
 * then tries to adopt a GregorianRenderer as a shortcut. After that, format uses the shortcut
 * where it can and otherwise the library, while render always uses the library because it also
 * reports where the fields lie. The const methods that go through the library move the shared
 * calendar_, so each sets the instant or clears the fields before reading anything, and two such
 * calls on one object must not overlap.
 */
#include "i18n/temporal/temporal_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/fpositer.h>
#include <unicode/gregocal.h>
#include <unicode/numsys.h>
#include <unicode/timezone.h>
#include <unicode/udat.h>

#include <algorithm>
#include <cmath>

#include "i18n/locale/locale_data.h"
#include "i18n/number/icu_support.h"
#include "i18n/temporal/date_pattern.h"

namespace velto::i18n::temporal {

namespace {

// The library's earliest instant: a Gregorian change there never happens.
constexpr double kMinMillis = -184303902528000000.0;
// Together with kMinMillis this bounds the instants that to_iso accepts.
constexpr double kMaxMillis = 183882168921600000.0;
constexpr double kMillisPerDay = 86400000.0;
// A locale with more variants than this loses all of them, not just the surplus, before its data
// is looked up.
constexpr std::size_t kMaxLibraryVariants = 8;

// Several library fields share one name, so a caller need not know which pattern letter produced a
// part. Two names are also used for matching in this code: render finds the zone by "timeZoneName"
// and build finds the day period by "dayPeriod", so renaming either here means changing it there
// as well.
std::string_view field_name(int32_t field) {
  switch (field) {
    case UDAT_ERA_FIELD: return "era";
    case UDAT_YEAR_FIELD:
    case UDAT_EXTENDED_YEAR_FIELD:
    case UDAT_YEAR_WOY_FIELD: return "year";
    case UDAT_RELATED_YEAR_FIELD: return "relatedYear";
    case UDAT_YEAR_NAME_FIELD: return "yearName";
    case UDAT_MONTH_FIELD:
    case UDAT_STANDALONE_MONTH_FIELD: return "month";
    case UDAT_DATE_FIELD: return "day";
    case UDAT_DAY_OF_WEEK_FIELD:
    case UDAT_DOW_LOCAL_FIELD:
    case UDAT_STANDALONE_DAY_FIELD: return "weekday";
    case UDAT_AM_PM_FIELD:
    case UDAT_AM_PM_MIDNIGHT_NOON_FIELD:
    case UDAT_FLEXIBLE_DAY_PERIOD_FIELD: return "dayPeriod";
    case UDAT_HOUR_OF_DAY1_FIELD:
    case UDAT_HOUR_OF_DAY0_FIELD:
    case UDAT_HOUR1_FIELD:
    case UDAT_HOUR0_FIELD: return "hour";
    case UDAT_MINUTE_FIELD: return "minute";
    case UDAT_SECOND_FIELD: return "second";
    case UDAT_FRACTIONAL_SECOND_FIELD: return "fractionalSecond";
    case UDAT_TIMEZONE_FIELD:
    case UDAT_TIMEZONE_RFC_FIELD:
    case UDAT_TIMEZONE_GENERIC_FIELD:
    case UDAT_TIMEZONE_SPECIAL_FIELD:
    case UDAT_TIMEZONE_LOCALIZED_GMT_OFFSET_FIELD:
    case UDAT_TIMEZONE_ISO_FIELD:
    case UDAT_TIMEZONE_ISO_LOCAL_FIELD: return "timeZoneName";
    case UDAT_QUARTER_FIELD:
    case UDAT_STANDALONE_QUARTER_FIELD: return "quarter";
    case UDAT_DAY_OF_YEAR_FIELD: return "dayOfYear";
    case UDAT_WEEK_OF_YEAR_FIELD: return "weekOfYear";
    case UDAT_WEEK_OF_MONTH_FIELD: return "weekOfMonth";
    case UDAT_DAY_OF_WEEK_IN_MONTH_FIELD: return "weekdayOrdinal";
    case UDAT_JULIAN_DAY_FIELD: return "julianDay";
    case UDAT_MILLISECONDS_IN_DAY_FIELD: return "millisecondsInDay";
    default: return "unknown";
  }
}

icu::DateFormat::EStyle style_of(ProfileLength length) {
  switch (length) {
    case ProfileLength::Short: return icu::DateFormat::kShort;
    case ProfileLength::Medium: return icu::DateFormat::kMedium;
    case ProfileLength::Long: return icu::DateFormat::kLong;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a length is added.
  return icu::DateFormat::kShort;
}

// The library's formatter of a style; kept as it is when we do not change
// its pattern, since its data may carry per-field numbering overrides
// (months in Roman numerals in haw) that a pattern alone loses.
std::unique_ptr<icu::SimpleDateFormat> style_format(icu::DateFormat* made, UErrorCode& status) {
  // Takes ownership before the status is looked at, so a formatter handed over along with a
  // failure is still freed.
  std::unique_ptr<icu::DateFormat> owned(made);
  if (U_FAILURE(status)) return nullptr;
  if (owned == nullptr) {
    status = U_MEMORY_ALLOCATION_ERROR;  // the library gives no formatter only then
    return nullptr;
  }
  // The pattern calls exist only on SimpleDateFormat, so another subclass is reported as
  // unsupported. Ownership is released only after this check has passed.
  if (dynamic_cast<icu::SimpleDateFormat*>(owned.get()) == nullptr) {
    status = U_UNSUPPORTED_ERROR;
    return nullptr;
  }
  return std::unique_ptr<icu::SimpleDateFormat>(static_cast<icu::SimpleDateFormat*>(owned.release()));
}

icu::UnicodeString pattern_of(const icu::SimpleDateFormat& format) {
  icu::UnicodeString pattern;
  format.toPattern(pattern);
  return pattern;
}

// Keyword values that are one or more subtags of letters and digits.
bool plain_keyword_value(std::string_view value) {
  // A keyword given without a value is skipped by the caller instead of leaving a dangling key in
  // the tag.
  if (value.empty()) return false;
  for (const char c : value) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A -u-nu- value the data does not know selects nothing: the locale's own
// digits stay (the library would refuse to build the formatter).
bool known_numbering_system(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  // The view need not end in a null character, hence the std::string copy for the C string
  // parameter.
  std::unique_ptr<icu::NumberingSystem> system(
      icu::NumberingSystem::createInstanceByName(std::string(name).c_str(), status));
  return U_SUCCESS(status) && system != nullptr;
}

// Calendars with one era, whose written year is their extended year.
bool continuous_years(CalendarKind kind) {
  switch (kind) {
    case CalendarKind::gregorian:
    case CalendarKind::iso:
    case CalendarKind::hijri_civil:
    case CalendarKind::hijri_tabular:
    case CalendarKind::hijri_umm_al_qura:
    case CalendarKind::hijri_simulated_mecca:
    case CalendarKind::persian:
    case CalendarKind::indian: return true;
    // For the other kinds, to_iso sets the year within an era instead.
    default: return false;
  }
}

// A field's place in the text as a half-open range of UTF-16 units, with the library's UDAT_
// number for the field.
struct Span {
  int32_t start;
  int32_t end;
  int32_t field;
};

// Replaces text[start, end) and moves every span behind it.
void replace_span(icu::UnicodeString& text, std::vector<Span>& spans, int32_t start, int32_t end,
                  const icu::UnicodeString& with) {
  // With "GMT" at [6, 9) replaced by five units, delta is 2: a span at [10, 12) moves to [12, 14),
  // and the replaced span grows to [6, 11) because only its end is at or behind 9. The bounds come
  // in by value, so callers can pass those of a span that this loop then changes.
  text.replace(start, end - start, with);
  const int32_t delta = with.length() - (end - start);
  for (auto& s : spans) {
    if (s.start >= end) s.start += delta;
    if (s.end >= end) s.end += delta;
  }
}

icu::UnicodeString utf16_of(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

}  // namespace

// Whether the locale data has anything for the locale short of the root:
// the library would otherwise fall back to the process's default locale
// (taken from the environment) instead of the root data. So does "und" with
// a script or region ("und-DE"); "und" alone opens the root itself.
bool has_own_data(const locale::LanguageId& id) {
  std::string tag;
  locale::append_language_id(tag, id);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
  // A tag the library cannot parse counts as having no data, which sends the caller to the root.
  if (U_FAILURE(status) || loc.isBogus()) return false;
  return locale::locale_data_of(loc.getName()) == locale::LocaleData::Own;
}

// Builds the locale handed to the library as a language tag: the language part, or the root when
// there is no data for it, plus the ca and nu keywords. For example, "th" with ca=buddhist and
// nu=thai becomes "th-u-ca-buddhist-nu-thai". Other keywords are left out; hc is applied to the
// pattern by build.
icu::Locale temporal_library_locale(const locale::LocaleId& locale, UErrorCode& status) {
  locale::LanguageId id = locale.id;
  if (id.variants.size() > kMaxLibraryVariants) id.variants.clear();
  // Only the language part falls back. The keywords below are still read from the locale as given,
  // so a requested calendar or numbering system survives.
  if (!has_own_data(id)) id = locale::LanguageId{};
  std::string tag;
  locale::append_language_id(tag, id);
  std::string keywords;
  for (const char* key : {"ca", "nu"}) {
    const auto value = locale.keyword(key);
    if (!value || !plain_keyword_value(*value)) continue;
    if (std::string_view(key) == "nu" && !known_numbering_system(*value)) continue;
    keywords += '-';
    keywords += key;
    keywords += '-';
    keywords += *value;
  }
  if (!keywords.empty()) tag += "-u" + keywords;
  icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
  // A bogus locale can come back without an error code; making it a failure here lets build rely
  // on status alone.
  if (U_SUCCESS(status) && loc.isBogus()) status = U_ILLEGAL_ARGUMENT_ERROR;
  return loc;
}

// Works in three stages: choose the formatter and pattern, set up the calendar, then test the fast
// renderer against the finished object. On failure the result holds no formatter and the library's
// error name; on success the error text is empty.
TemporalFormatterResult TemporalFormatter::build(const locale::LocaleId& locale, TemporalKind kind,
                                                 ProfileLength length, ZoneNameForm zone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale loc = temporal_library_locale(locale, status);
  if (U_FAILURE(status)) return {nullptr, u_errorName(status)};
  const auto style = style_of(length);

  std::unique_ptr<icu::SimpleDateFormat> format;
  if (kind == TemporalKind::date) {
    format = style_format(icu::DateFormat::createDateInstance(style, loc), status);
    if (!format) return {nullptr, u_errorName(status)};
  } else {
    auto time_format = style_format(icu::DateFormat::createTimeInstance(style, loc), status);
    if (!time_format) return {nullptr, u_errorName(status)};
    const icu::UnicodeString time_pattern = pattern_of(*time_format);
    // The style's own zone fields go first, so a zone appears in the pattern only when the caller
    // asked for one, and in the form asked for.
    icu::UnicodeString time = strip_zone_fields(time_pattern);
    std::unique_ptr<icu::DateTimePatternGenerator> generator;
    const auto hc = locale.keyword("hc");
    const bool add_zone = kind == TemporalKind::datetime && zone != ZoneNameForm::none;
    // The generator is created only when one of the two steps below needs it; both dereference it,
    // so their conditions must stay covered by this one.
    if (hc || add_zone) {
      generator.reset(icu::DateTimePatternGenerator::createInstance(loc, status));
      if (U_FAILURE(status)) return {nullptr, u_errorName(status)};
    }
    if (hc) time = apply_hour_cycle(time, *hc, *generator, status);
    // Runs after the hour cycle step, so the zone is added to the final time pattern. An error
    // from either step is picked up by the single check that follows.
    if (add_zone) time = add_zone_field(time, zone == ZoneNameForm::long_name ? 4 : 1, *generator, status);
    if (U_FAILURE(status)) return {nullptr, u_errorName(status)};
    if (kind == TemporalKind::time) {
      format = std::move(time_format);
      // An unchanged pattern keeps the library's own formatter, along with the numbering overrides
      // that rebuilding from the pattern would lose.
      if (time != time_pattern) format = std::make_unique<icu::SimpleDateFormat>(time, loc, status);
    } else {
      // The locale's glue of the two styles, with our time pattern in place
      // of the library's.
      format = style_format(icu::DateFormat::createDateTimeInstance(style, style, loc), status);
      if (!format) return {nullptr, u_errorName(status)};
      if (time != time_pattern) {
        icu::UnicodeString joined = pattern_of(*format);
        // The joined pattern normally contains the time pattern word for word: in "d MMM y, HH:mm"
        // the "HH:mm" is found and swapped, and the ", " stays. When it is not found, the date
        // pattern, a space and the time are put together instead.
        const int32_t at = joined.indexOf(time_pattern);
        if (at >= 0) {
          joined.replace(at, time_pattern.length(), time);
        } else {
          auto date_format = style_format(icu::DateFormat::createDateInstance(style, loc), status);
          if (!date_format) return {nullptr, u_errorName(status)};
          joined = pattern_of(*date_format) + u" " + time;
        }
        format = std::make_unique<icu::SimpleDateFormat>(joined, loc, status);
      }
    }
  }
  if (U_FAILURE(status) || !format)
    return {nullptr, u_errorName(U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR)};

  std::unique_ptr<icu::Calendar> calendar(format->getCalendar()->clone());
  if (!calendar) return {nullptr, u_errorName(U_MEMORY_ALLOCATION_ERROR)};
  // Makes getTime report an error for fields out of range, such as 31 April, where a lenient
  // calendar would roll over to 1 May. to_iso depends on it.
  calendar->setLenient(false);
  calendar->setTimeZone(*icu::TimeZone::getGMT());
  if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar.get())) {
    // The library's calendar switches to Julian rules before October 1582 by default. IsoDate is
    // proleptic, so the switch is moved out of reach; otherwise older dates would come out as
    // different days.
    gregorian->setGregorianChange(kMinMillis, status);
    if (U_FAILURE(status)) return {nullptr, u_errorName(status)};
  }
  // Instants are counted in GMT, so formatter and calendar must both use it, or the printed hour
  // would shift.
  format->setTimeZone(*icu::TimeZone::getGMT());

  std::unique_ptr<TemporalFormatter> out(new TemporalFormatter());
  out->kind_ = kind;
  out->calendar_kind_ = classify_calendar_type(calendar->getType());
  out->locale_ = loc;
  if (const icu::NumberFormat* numbers = format->getNumberFormat()) {
    // The second's texts for the leap second, in the formatter's own digits
    // (or numerals, for algorithmic systems).
    numbers->format(static_cast<int32_t>(59), out->second_59_);
    numbers->format(static_cast<int32_t>(60), out->second_60_);
  }
  // kind_, format_ and calendar_ have to be in place before the renderer is built, because
  // day_period calls render on this object.
  out->format_ = std::move(format);
  out->calendar_ = std::move(calendar);
  const TemporalFormatter& self = *out;
  auto day_period = [&self](std::uint8_t hour, bool on_the_hour) -> std::optional<std::string> {
    // Minute and second both off zero, or both zero.
    const WallTime time{hour, static_cast<std::uint8_t>(on_the_hour ? 0 : 30),
                        static_cast<std::uint8_t>(on_the_hour ? 0 : 30), 0};
    const auto rendered = self.render(IsoDate{}, time);
    if (!rendered) return std::nullopt;
    std::optional<std::string> text;
    for (const auto& part : rendered->parts) {
      if (part.name != "dayPeriod") continue;
      if (text) return std::nullopt;  // more than one
      text = rendered->text.substr(part.start, part.end - part.start);
    }
    // Still empty when the pattern writes no day period, which tells the renderer that the text is
    // unknown.
    return text;
  };
  out->adopt_if_equal(GregorianRenderer::build(*out->format_, day_period));
  return {std::move(out), {}};
}

std::string TemporalFormatter::pattern() const {
  icu::UnicodeString p;
  format_->toPattern(p);
  std::string out;
  p.toUTF8String(out);
  return out;
}

// Sets the calendar to the date's midnight and reads the fields back. The calls share one status,
// and a failure in one makes the later ones do nothing, so a single check at the end is enough.
// The library counts months from 0: for February it returns 1, stored as 2.
std::optional<CalendarDate> TemporalFormatter::to_calendar(const IsoDate& date) const {
  UErrorCode status = U_ZERO_ERROR;
  calendar_->clear();
  calendar_->setTime(iso_date_millis(date), status);
  CalendarDate out;
  out.era = calendar_->get(UCAL_ERA, status);
  out.year = calendar_->get(UCAL_YEAR, status);
  out.extended_year = calendar_->get(UCAL_EXTENDED_YEAR, status);
  out.month = static_cast<std::uint8_t>(calendar_->get(UCAL_MONTH, status) + 1);
  out.leap_month = calendar_->get(UCAL_IS_LEAP_MONTH, status) != 0;
  out.day = static_cast<std::uint8_t>(calendar_->get(UCAL_DATE, status));
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::optional<IsoDate> TemporalFormatter::to_iso(std::int32_t year, std::uint8_t month, std::uint8_t day,
                                                 std::optional<std::int32_t> era) const {
  // Month 13 is let through for calendars with thirteen months; in a calendar of twelve the strict
  // check further down refuses it.
  if (month < 1 || month > 13 || day < 1) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Fields left from an earlier call could otherwise compete with the ones set here, and its time
  // of day would stay in the instant.
  calendar_->clear();
  if (era) {
    calendar_->set(UCAL_ERA, *era);
    calendar_->set(UCAL_YEAR, year);
  } else {
    // With no era given, a calendar with continuous years takes the year as its extended year, so
    // zero and negative years have a meaning. The others get the year within an era, with the era
    // itself left unset.
    calendar_->set(continuous_years(calendar_kind_) ? UCAL_EXTENDED_YEAR : UCAL_YEAR, year);
  }
  calendar_->set(UCAL_MONTH, month - 1);
  calendar_->set(UCAL_DATE, day);
  const UDate millis = calendar_->getTime(status);
  if (U_FAILURE(status) || !std::isfinite(millis) || millis < kMinMillis || millis > kMaxMillis) return std::nullopt;
  // A strict calendar refuses fields out of range; read back to be sure no
  // field was moved.
  if (calendar_->get(UCAL_MONTH, status) != month - 1 || calendar_->get(UCAL_DATE, status) != day ||
      U_FAILURE(status)) {
    return std::nullopt;
  }
  // Rounds down, not towards zero, so an instant before 1970 belongs to the day it falls in: half
  // a day before the epoch is day -1, 1969-12-31.
  return iso_from_days(static_cast<std::int64_t>(std::floor(millis / kMillisPerDay)));
}

// A time kind counts from 1970-01-01 and a date kind stays at midnight, whatever is passed for the
// other half. For a datetime, 1970-01-02 00:00:05 gives 86400000 + 5000 = 86405000. render_fast
// makes the same choice and has to stay in step with this.
void TemporalFormatter::set_instant(const IsoDate& date, const WallTime& time, UErrorCode& status) const {
  double millis = 0;
  if (kind_ != TemporalKind::time) millis += iso_date_millis(date);
  if (kind_ != TemporalKind::date) millis += wall_time_millis(time);
  calendar_->setTime(millis, status);
}

// Lets the library format the text with its field positions, patches the leap second and the zone
// name into it, and then turns the positions into byte offsets. The patches must come before the
// conversion, since they move the spans and change the text being measured.
std::optional<RenderedParts> TemporalFormatter::render(const IsoDate& date, const WallTime& time,
                                                       std::string_view zone_name) const {
  UErrorCode status = U_ZERO_ERROR;
  set_instant(date, time, status);
  icu::UnicodeString text;
  icu::FieldPositionIterator positions;
  format_->format(*calendar_, text, &positions, status);
  if (U_FAILURE(status)) return std::nullopt;

  std::vector<Span> spans;
  icu::FieldPosition fp;
  while (positions.next(fp)) {
    // Fields that produced no text are dropped, so no part is empty at this point.
    if (fp.getEndIndex() > fp.getBeginIndex()) spans.push_back({fp.getBeginIndex(), fp.getEndIndex(), fp.getField()});
  }
  // Puts the parts in text order; of two that start together, the shorter comes first.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });

  if (kind_ != TemporalKind::date && time.second == 60 && !second_59_.isEmpty()) {
    // Rendered as :59; the second's digits become 60.
    for (std::size_t i = 0; i < spans.size(); ++i) {
      // Checking the field keeps the minute apart from the second: in "23:59:59" only the last
      // "59" becomes "60". The text is compared too, so a second written in some other way is left
      // alone.
      if (spans[i].field != UDAT_SECOND_FIELD) continue;
      const icu::UnicodeString seen(text, spans[i].start, spans[i].end - spans[i].start);
      if (seen == second_59_) replace_span(text, spans, spans[i].start, spans[i].end, second_60_);
    }
  }
  if (!zone_name.empty()) {
    const icu::UnicodeString name = utf16_of(zone_name);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      // The library has written its text for GMT here, as that is the calendar's zone. Without a
      // given name that text stays.
      if (std::string_view(field_name(spans[i].field)) == "timeZoneName") {
        replace_span(text, spans, spans[i].start, spans[i].end, name);
      }
    }
  }

  // UTF-16 indices to UTF-8 byte offsets.
  const std::u16string_view units(text.getBuffer(), static_cast<std::size_t>(text.length()));
  // One entry more than there are units, so the end of a field that closes the text can be looked
  // up too. For "é5" the table is 0, 2, 3. The lengths counted below must match what
  // number::to_utf8 writes, because the offsets index its result.
  std::vector<std::size_t> byte_at(units.size() + 1, 0);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    byte_at[i] = bytes;
    const char16_t c = units[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // A surrogate pair is one character of four bytes, and its second unit is skipped so that it
      // is not counted again.
      bytes += 4;
      byte_at[i + 1] = bytes;  // never a boundary of a field
      ++i;
    } else {
      bytes += 3;
    }
  }
  byte_at[units.size()] = bytes;

  RenderedParts out;
  out.text = number::to_utf8(units);
  out.parts.reserve(spans.size());
  for (const auto& s : spans) {
    // Literal text between fields gets no part of its own; it shows only as a gap between the
    // offsets.
    out.parts.push_back({byte_at[static_cast<std::size_t>(s.start)], byte_at[static_cast<std::size_t>(s.end)],
                         "datetime", field_name(s.field)});
  }
  return out;
}

bool TemporalFormatter::render_fast(const GregorianRenderer& renderer, const IsoDate& date, const WallTime& time,
                                    std::string_view zone_name, std::string& out) const {
  // The fields the library would take from the calendar: a time kind sits
  // on 1970-01-01, a date kind at midnight.
  const IsoDate on = kind_ == TemporalKind::time ? IsoDate{} : date;
  const WallTime at = kind_ == TemporalKind::date ? WallTime{} : time;
  return renderer.render(on, at, zone_name, out);
}

// Keeps the renderer only if it reproduces the library's text byte for byte on the samples. A
// single difference or failure drops it, and format then goes on using the library.
void TemporalFormatter::adopt_if_equal(std::unique_ptr<GregorianRenderer> renderer) {
  if (!renderer) return;
  // The lists are paired by index, six comparisons in all, so they must have equal length. The
  // dates include a leap day, a year before year 0 (-43 is 44 BCE), a one-digit year and a year's
  // end; the times include exact noon and midnight, one-digit values and a leap second.
  static constexpr IsoDate kDates[] = {{2024, 2, 29}, {1986, 6, 8},   {-43, 3, 15},
                                       {7, 11, 27},   {1999, 12, 31}, {2000, 1, 1}};
  static constexpr WallTime kTimes[] = {{13, 47, 59, 0}, {0, 5, 6, 0},    {12, 0, 0, 0},
                                        {9, 31, 7, 0},   {23, 59, 60, 0}, {0, 0, 0, 0}};
  // A placeholder name makes both sides write the same zone text, so the position of the field is
  // compared as well. Without a name the renderer would refuse the pattern.
  const std::string_view zone = renderer->has_zone() ? "Zz" : "";
  for (std::size_t i = 0; i < std::size(kDates); ++i) {
    // Calls the library path directly so that the expected text can never come from a fast
    // renderer.
    const auto expected = library_format(kDates[i], kTimes[i], zone);
    std::string got;
    if (!expected || !render_fast(*renderer, kDates[i], kTimes[i], zone, got) || got != *expected) return;
  }
  fast_ = std::move(renderer);
}

std::optional<std::string> TemporalFormatter::format(const IsoDate& date, const WallTime& time,
                                                     std::string_view zone_name) const {
  if (fast_) {
    std::string out;
    out.reserve(48);
    // Fails when the pattern has a zone field but no name was given; the library then writes its
    // own zone text below.
    if (render_fast(*fast_, date, time, zone_name, out)) return out;
  }
  return library_format(date, time, zone_name);
}

std::optional<std::string> TemporalFormatter::library_format(const IsoDate& date, const WallTime& time,
                                                             std::string_view zone_name) const {
  // A date kind ignores the time, so a second of 60 there needs no patch.
  const bool leap_second = kind_ != TemporalKind::date && time.second == 60;
  if (!leap_second && zone_name.empty()) {
    // Nothing to patch: no field positions needed.
    UErrorCode status = U_ZERO_ERROR;
    set_instant(date, time, status);
    icu::UnicodeString text;
    icu::FieldPosition none(icu::FieldPosition::DONT_CARE);
    format_->format(*calendar_, text, none);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
  }
  // The text needs a leap second or a zone name put in, and only render knows where those fields
  // are.
  auto rendered = render(date, time, zone_name);
  if (!rendered) return std::nullopt;
  // The text is a member of a local, not a local itself, so without the move it would be copied.
  return std::move(rendered->text);
}

}  // namespace velto::i18n::temporal
