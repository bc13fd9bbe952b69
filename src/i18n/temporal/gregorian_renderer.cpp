/*
 * Turns an ICU date format into a list of small operations that write Gregorian dates as UTF-8
 * without calling ICU again. build reads the pattern, digits and names once, and returns null for
 * what it does not cover, so that the caller can keep to the library's format. render then walks
 * the operations in order and appends literals, numbers and names to the output. The names an
 * operation needs sit in names_ under its index, and literals share one buffer. render expects
 * valid calendar and clock values, since month and hour serve as indexes.
 */
#include "i18n/temporal/gregorian_renderer.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>

#include <cstring>

namespace velto::i18n::temporal {

namespace {

std::string utf8_of(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Gives want names starting at index from, or an empty list if the source is absent or too short;
// add_names turns that into a refusal.
std::vector<std::string> names_of(const icu::UnicodeString* list, int32_t count, int32_t from, int32_t want) {
  std::vector<std::string> out;
  if (list == nullptr || count < from + want) return out;
  out.reserve(static_cast<std::size_t>(want));
  for (int32_t i = from; i < from + want; ++i) out.push_back(utf8_of(list[i]));
  return out;
}

bool is_pattern_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Days since 1970-01-01 to the weekday, 0 for Sunday.
unsigned weekday_of(std::int64_t days) {
  // Day 0 was a Thursday, hence the 4. The remainder is negative for early dates: day -5 gives -1,
  // and adding 7 makes 6, a Saturday.
  const std::int64_t w = (days + 4) % 7;
  return static_cast<unsigned>(w < 0 ? w + 7 : w);
}

}  // namespace

std::unique_ptr<GregorianRenderer> GregorianRenderer::build(const icu::SimpleDateFormat& format,
                                                            const DayPeriodText& day_period) {
  const icu::Calendar* calendar = format.getCalendar();
  // Other calendars count years or months in their own way, so they are left to the library.
  if (calendar == nullptr || std::strcmp(calendar->getType(), "gregorian") != 0) return nullptr;
  const icu::DateFormatSymbols* symbols = format.getDateFormatSymbols();
  const icu::NumberFormat* numbers = format.getNumberFormat();
  // The digits are read from a DecimalFormat's symbols; other number formats are refused.
  const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(numbers);
  if (symbols == nullptr || decimal == nullptr) return nullptr;

  std::unique_ptr<GregorianRenderer> out(new GregorianRenderer());
  const icu::DecimalFormatSymbols* digit_symbols = decimal->getDecimalFormatSymbols();
  if (digit_symbols == nullptr) return nullptr;
  for (int32_t d = 0; d < 10; ++d) {
    out->digits_[static_cast<std::size_t>(d)] = utf8_of(digit_symbols->getConstDigitSymbol(d));
    // One digit that is not its ASCII character sends append_number through the digits_ table.
    if (out->digits_[static_cast<std::size_t>(d)] != std::string(1, static_cast<char>('0' + d))) {
      out->ascii_digits_ = false;
    }
    if (out->digits_[static_cast<std::size_t>(d)].empty()) return nullptr;
  }

  icu::UnicodeString pattern;
  format.toPattern(pattern);
  icu::UnicodeString literal;
  // Literal text is gathered until a field or the end of the pattern, then stored as an offset and
  // length into literals_.
  auto flush_literal = [&] {
    if (literal.isEmpty()) return;
    Op op;
    op.start = static_cast<std::uint32_t>(out->literals_.size());
    literal.toUTF8String(out->literals_);
    op.size = static_cast<std::uint32_t>(out->literals_.size()) - op.start;
    out->ops_.push_back(op);
    literal.remove();
  };
  auto add_names = [&](std::vector<std::string> names, std::size_t want) -> int {
    // -1 marks a list of the wrong length; the check after the switch turns it into null.
    if (names.size() != want) return -1;
    out->names_.push_back(std::move(names));
    return static_cast<int>(out->names_.size() - 1);
  };

  const int32_t n = pattern.length();
  bool quoted = false;
  for (int32_t i = 0; i < n;) {
    const char16_t c = pattern.charAt(i);
    if (c == u'\'') {
      // A doubled quote is a literal quote both inside and outside a quoted run, so it leaves
      // quoted unchanged.
      if (i + 1 < n && pattern.charAt(i + 1) == u'\'') {
        literal.append(u'\'');
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    if (quoted || !is_pattern_letter(c)) {
      literal.append(c);
      ++i;
      continue;
    }
    int32_t count = 1;
    while (i + count < n && pattern.charAt(i + count) == c) ++count;
    i += count;
    // Must come before the field's own operation is stored, to keep the pattern's order.
    flush_literal();

    // A field with a numbering of its own (months in Roman numerals, say)
    // is left to the library.
    if (format.getNumberFormatForField(c) != numbers) return nullptr;
    Op op;
    // Capped so that the padding fits append_number's buffer of 12.
    op.min_digits = static_cast<std::uint8_t>(count > 10 ? 10 : count);
    int names = 0;
    int32_t got = 0;
    using Ctx = icu::DateFormatSymbols::DtContextType;
    using Width = icu::DateFormatSymbols::DtWidthType;
    switch (c) {
      case u'G': {
        op.field = Field::era;
        const icu::UnicodeString* list = count == 5   ? symbols->getNarrowEras(got)
                                         : count == 4 ? symbols->getEraNames(got)
                                                      : symbols->getEras(got);
        names = count > 5 ? -1 : add_names(names_of(list, got, 0, 2), 2);
        break;
      }
      case u'y':
        op.field = Field::year;
        // yy shows the last two digits: 2026 becomes 26.
        if (count == 2) op.max_digits = 2;
        break;
      case u'M':
      case u'L': {
        if (count <= 2) {
          op.field = Field::month_number;
          break;
        }
        op.field = Field::month_name;
        const Ctx ctx = c == u'M' ? icu::DateFormatSymbols::FORMAT : icu::DateFormatSymbols::STANDALONE;
        const Width width = count == 3   ? icu::DateFormatSymbols::ABBREVIATED
                            : count == 4 ? icu::DateFormatSymbols::WIDE
                                         : icu::DateFormatSymbols::NARROW;
        const icu::UnicodeString* list = symbols->getMonths(got, ctx, width);
        names = count > 5 ? -1 : add_names(names_of(list, got, 0, 12), 12);
        break;
      }
      case u'd':
        op.field = Field::day;
        if (count > 2) return nullptr;
        break;
      case u'E':
      case u'c': {
        if (c == u'c' && count < 3) return nullptr;  // numeric local weekday
        op.field = Field::weekday_name;
        const Ctx ctx = c == u'E' ? icu::DateFormatSymbols::FORMAT : icu::DateFormatSymbols::STANDALONE;
        const Width width = count == 4   ? icu::DateFormatSymbols::WIDE
                            : count == 5 ? icu::DateFormatSymbols::NARROW
                            : count == 6 ? icu::DateFormatSymbols::SHORT
                                         : icu::DateFormatSymbols::ABBREVIATED;
        const icu::UnicodeString* list = symbols->getWeekdays(got, ctx, width);
        // ICU's weekday list has Sunday at index 1 and leaves index 0 unused, so entry 0 of the
        // copy is Sunday, as weekday_of counts.
        names = count > 6 ? -1 : add_names(names_of(list, got, 1, 7), 7);
        break;
      }
      case u'a': {
        op.field = Field::am_pm;
        const icu::UnicodeString* list = symbols->getAmPmStrings(got);
        names = count > 3 ? -1 : add_names(names_of(list, got, 0, 2), 2);
        break;
      }
      case u'b':
      case u'B': {
        // Index 2 * hour + (on the hour): read once the whole pattern is
        // known, since whether minutes and seconds show decides "on the
        // hour".
        op.field = Field::day_period;
        if (count > 3) return nullptr;
        // Reserves the place now so that the operation has its index; the texts are filled in
        // after the loop.
        out->names_.emplace_back();
        names = static_cast<int>(out->names_.size() - 1);
        break;
      }
      case u'h': op.field = Field::hour_1_12; break;
      case u'K': op.field = Field::hour_0_11; break;
      case u'H': op.field = Field::hour_0_23; break;
      case u'k': op.field = Field::hour_1_24; break;
      case u'm':
        op.field = Field::minute;
        out->has_minute_ = true;
        break;
      case u's':
        op.field = Field::second;
        out->has_second_ = true;
        break;
      case u'z':
        op.field = Field::zone;
        out->has_zone_ = true;
        break;
      // A letter without a case here, such as a quarter or week number, makes build refuse the
      // whole format.
      default: return nullptr;
    }
    if (names < 0) return nullptr;
    // Numeric fields with three or more letters are refused, except the year, where the count is a
    // minimum width: HHH is not handled, yyyy is.
    if (count > 2 && op.field != Field::year && op.field != Field::zone && op.field != Field::era &&
        op.field != Field::month_name && op.field != Field::weekday_name && op.field != Field::am_pm &&
        op.field != Field::day_period) {
      return nullptr;
    }
    op.names = static_cast<std::uint16_t>(names);
    out->ops_.push_back(op);
  }
  if (quoted) return nullptr;
  flush_literal();
  int day_periods = 0;
  for (const Op& op : out->ops_) {
    if (op.field != Field::day_period) continue;
    if (++day_periods > 1 || !day_period) return nullptr;  // which text is whose would be unclear
    auto& texts = out->names_[op.names];
    for (std::uint8_t hour = 0; hour < 24; ++hour) {
      // Filled in the order render reads: 14:00 on the hour is at 2 * 14 + 1 = 29, of 48 texts.
      for (const bool on_the_hour : {false, true}) {
        auto text = day_period(hour, on_the_hour);
        if (!text) return nullptr;
        texts.push_back(std::move(*text));
      }
    }
  }
  return out;
}

void GregorianRenderer::append_number(std::uint32_t value, unsigned min_digits, unsigned max_digits,
                                      std::string& out) const {
  char buffer[12];
  unsigned len = 0;
  // Digits come out lowest first and are written in reverse. 5 with a minimum of 2 is padded to
  // 05; 2026 with a maximum of 2 stops after 6 and 2 and gives 26. The do loop makes 0 one digit.
  do {
    buffer[len++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && len < max_digits);
  while (len < min_digits && len < sizeof buffer) buffer[len++] = '0';
  if (ascii_digits_) {
    while (len > 0) out += buffer[--len];
    return;
  }
  while (len > 0) out += digits_[static_cast<std::size_t>(buffer[--len] - '0')];
}

bool GregorianRenderer::render(const IsoDate& date, const WallTime& time, std::string_view zone_name,
                               std::string& out) const {
  // Refused before anything is appended, so out is unchanged on false.
  if (has_zone_ && zone_name.empty()) return false;
  const std::int64_t days = days_from_iso(date.year, date.month, date.day);
  const bool common_era = date.year > 0;
  // The eras have no year 0: ISO year 0 is year 1 and -43 is year 44 of the earlier era. The
  // 64-bit subtraction leaves room for a large negative year.
  const std::uint32_t year_of_era =
      static_cast<std::uint32_t>(common_era ? date.year : 1 - static_cast<std::int64_t>(date.year));
  const unsigned hour = time.hour;
  for (const Op& op : ops_) {
    switch (op.field) {
      case Field::literal: out.append(literals_, op.start, op.size); break;
      // Era lists hold the earlier era first.
      case Field::era: out += names_[op.names][common_era ? 1 : 0]; break;
      case Field::year: append_number(year_of_era, op.min_digits, op.max_digits, out); break;
      case Field::month_number: append_number(date.month, op.min_digits, op.max_digits, out); break;
      case Field::month_name: out += names_[op.names][date.month - 1u]; break;
      case Field::day: append_number(date.day, op.min_digits, op.max_digits, out); break;
      case Field::weekday_name: out += names_[op.names][weekday_of(days)]; break;
      // Hours 0 and 12 show as 12, and 13 as 1.
      case Field::hour_1_12: append_number(hour % 12 == 0 ? 12 : hour % 12, op.min_digits, op.max_digits, out); break;
      case Field::hour_0_11: append_number(hour % 12, op.min_digits, op.max_digits, out); break;
      case Field::hour_0_23: append_number(hour, op.min_digits, op.max_digits, out); break;
      case Field::hour_1_24: append_number(hour == 0 ? 24 : hour, op.min_digits, op.max_digits, out); break;
      case Field::minute: append_number(time.minute, op.min_digits, op.max_digits, out); break;
      case Field::second: append_number(time.second, op.min_digits, op.max_digits, out); break;
      case Field::am_pm: out += names_[op.names][hour < 12 ? 0 : 1]; break;
      case Field::day_period: {
        // A part the pattern does not show counts as zero: with hours alone, 12:30 is read as on
        // the hour.
        const bool on_the_hour = (!has_minute_ || time.minute == 0) && (!has_second_ || time.second == 0);
        out += names_[op.names][2u * hour + (on_the_hour ? 1u : 0u)];
        break;
      }
      // Written as given; the letter count of the field plays no part here.
      case Field::zone: out.append(zone_name); break;
    }
  }
  return true;
}

}  // namespace velto::i18n::temporal
