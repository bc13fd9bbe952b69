/*
 * Cuts a typed date or time text into the raw text of its fields by walking a layout of
 * alternating literals and fields. A view of the unread text is passed along: each step takes its
 * piece from the front and hands on what is left, and the first refusal ends the walk. Text that
 * merely stops too early is reported as incomplete, text that cannot fit as invalid. Values are
 * not judged here, so a month typed as "13" passes through as text.
 */
#include "i18n/parse/temporal_scan.h"

#include "i18n/number/bidi_marks.h"
#include "i18n/parse/error_kinds.h"
#include "text/utf8.h"

namespace velto::i18n::parse {

namespace {

bool starts_with(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

// Moves past the literal, or says why the text does not carry it.
std::optional<TemporalScanError> match_literal(std::string_view& rest, std::string_view literal) {
  if (starts_with(rest, literal)) {
    rest.remove_prefix(literal.size());
    return std::nullopt;
  }
  // The rest is a beginning of the literal, or empty: with the literal ". " a rest of "." is
  // unfinished, while "/" is wrong.
  if (starts_with(literal, rest)) return incomplete(kind::unfinished_date_separator);
  return invalid(kind::wrong_date_separator);
}

// The longest non-empty entry text that starts `text`.
template <class Entry>
const Entry* longest_prefix(const std::vector<Entry>& entries, std::string_view text) {
  const Entry* best = nullptr;
  for (const auto& e : entries) {
    // An empty entry would match every text with length zero and hide the unknown-name refusal.
    if (e.text.empty() || !starts_with(text, e.text)) continue;
    if (best == nullptr || e.text.size() > best->text.size()) best = &e;
  }
  return best;
}

}  // namespace

Scanned<FieldText> scan_date_field(std::string_view text, const LocaleDigits& digits, std::size_t max_digits) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    const int d = digits.value(utf8::decode(text, next));
    if (d < 0) break;
    // Refused at the extra digit instead of stopping there: with a maximum of 2, "123" must not
    // become "12" with "3" left for the next literal.
    if (out.size() == max_digits) return invalid(kind::date_field_too_long);
    out += static_cast<char>('0' + d);
    // Moves only after a digit is accepted, so the returned rest starts at the first character
    // that is no digit.
    i = next;
  }
  if (out.empty()) {
    return text.empty() ? incomplete(kind::missing_date_field) : invalid(kind::foreign_or_invalid_digit);
  }
  return FieldText{std::move(out), text.substr(i)};
}

Scanned<FieldText> scan_date_field(std::string_view text, const number::NumberInputSymbols& symbols,
                                   std::size_t max_digits) {
  return scan_date_field(text, LocaleDigits(symbols), max_digits);
}

Scanned<FieldText> match_month_name(const std::vector<MonthNameEntry>& names, std::string_view text) {
  const MonthNameEntry* found = longest_prefix(names, text);
  if (found == nullptr) return text.empty() ? incomplete(kind::missing_month_name) : invalid(kind::unknown_month_name);
  // Also refuses an entry that lists no month, which keeps front() below valid.
  if (found->months.size() != 1) return TemporalScanError{kind::ambiguous_month_name, ParseState::ambiguous};
  return FieldText{std::to_string(found->months.front()), text.substr(found->text.size())};
}

Scanned<FieldText> match_day_period(const std::vector<DayPeriodEntry>& periods, std::string_view text) {
  const DayPeriodEntry* found = longest_prefix(periods, text);
  if (found == nullptr) return text.empty() ? incomplete(kind::missing_day_period) : invalid(kind::unknown_day_period);
  return FieldText{found->period == DayPeriod::pm ? "pm" : "am", text.substr(found->text.size())};
}

Scanned<TemporalFieldMap> scan_temporal_text(const TemporalInputLayout& layout, std::string_view text,
                                             const number::NumberInputSymbols& symbols) {
  if (has_bidi_control(text)) return invalid(kind::bidi_control);
  // Must outlive the scan, since the rest is a view into it; the map receives owned strings and
  // can be returned.
  const std::string bare = number::strip_bidi_marks(text);
  const LocaleDigits digits(symbols);
  std::string_view rest = bare;
  TemporalFieldMap map;
  // Each field is followed by one literal and one more comes first, so three fields need four
  // literals; this keeps literals[i + 1] in range.
  if (layout.literals.size() != layout.fields.size() + 1) return invalid(kind::trailing_temporal_input);
  if (auto fault = match_literal(rest, layout.literals[0])) return *fault;
  // With month, day, year and the literals "", "/", "/", "", the text "3/04/2024" gives "3", "04"
  // and "2024".
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const TemporalField field = layout.fields[i];
    auto read = [&]() -> Scanned<FieldText> {
      switch (field) {
        case TemporalField::year: return scan_date_field(rest, digits, kMaxYearDigits);
        case TemporalField::month:
          return layout.numeric_month ? scan_date_field(rest, digits, kMaxFieldDigits)
                                      : match_month_name(layout.month_names, rest);
        case TemporalField::day_period: return match_day_period(layout.day_periods, rest);
        default: return scan_date_field(rest, digits, kMaxFieldDigits);
      }
    }();
    if (!read) return read.error;
    map.set(field, std::move(read.value->text));
    rest = read.value->rest;
    if (auto fault = match_literal(rest, layout.literals[i + 1])) return *fault;
  }
  if (!rest.empty()) return invalid(kind::trailing_temporal_input);
  return map;
}

}  // namespace velto::i18n::parse
