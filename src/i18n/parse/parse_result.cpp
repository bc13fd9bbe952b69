/*
 * Writes parse outcomes as JSON objects whose members come in a fixed order, with null standing
 * for an absent value or error. Date, time and date-time results share one template and differ
 * only in the function that writes the value. Number results have a writer of their own, since
 * their value is a string and their states are narrowed first.
 */
#include "i18n/parse/parse_result.h"

#include "json/writer.h"

namespace velto::i18n::parse {

namespace {

// The presence of a value, not the state, chooses between the value and null. The "value" key is
// already written when `write_value` runs, so it must write exactly one complete JSON value.
template <class Value, class WriteValue>
std::string write_result(const LocalizedParseResult<Value>& result, WriteValue write_value) {
  json::Writer w;
  w.begin_object();
  write_parse_state(w, result.state);
  w.plain_key("value");
  if (result.value) {
    write_value(w, *result.value);
  } else {
    w.null();
  }
  write_parse_error_kind(w, result.error);
  w.end_object();
  return w.take();
}

// Adds to an object the caller has opened and will close, so dates and date-times share the same
// names and order.
void write_date_members(json::Writer& w, std::int32_t year, std::uint8_t month, std::uint8_t day) {
  w.plain_key("year");
  w.i64(year);
  w.plain_key("month");
  w.u64(month);
  w.plain_key("day");
  w.u64(day);
}

void write_time_members(json::Writer& w, std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                        std::uint32_t nanosecond) {
  w.plain_key("hour");
  w.u64(hour);
  w.plain_key("minute");
  w.u64(minute);
  w.plain_key("second");
  w.u64(second);
  w.plain_key("nanosecond");
  w.u64(nanosecond);
}

}  // namespace

std::string_view json_name(ParseState state) {
  switch (state) {
    case ParseState::valid: return "valid";
    case ParseState::incomplete: return "incomplete";
    case ParseState::invalid: return "invalid";
    case ParseState::ambiguous: return "ambiguous";
  }
  // Reached only by a number cast to the enum that matches no enumerator; the switch has no
  // default, so compilers can warn when a new state lacks a name.
  return "invalid";
}

// Filled by position: the order here must follow the member declarations of `ParsedDateTime`.
// Swapping two of the small integer fields would still compile.
ParsedDateTime join_date_time(const ParsedDate& date, const ParsedTime& time) {
  return {date.year, date.month, date.day, time.hour, time.minute, time.second, time.nanosecond};
}

void write_parse_state(json::Writer& out, ParseState state) {
  out.plain_key("state");
  out.plain_string(json_name(state));
}

void write_parse_error_kind(json::Writer& out, std::optional<std::string_view> kind) {
  out.plain_key("error");
  if (kind) {
    out.string(*kind);
  } else {
    out.null();
  }
}

std::string write_date_parse_result(const DateParseResult& result) {
  return write_result(result, [](json::Writer& w, const ParsedDate& d) {
    w.begin_object();
    write_date_members(w, d.year, d.month, d.day);
    w.end_object();
  });
}

std::string write_time_parse_result(const TimeParseResult& result) {
  return write_result(result, [](json::Writer& w, const ParsedTime& t) {
    w.begin_object();
    write_time_members(w, t.hour, t.minute, t.second, t.nanosecond);
    w.end_object();
  });
}

// The value is one flat object: the three date members, then the four time members, with no
// nesting.
std::string write_datetime_parse_result(const DateTimeParseResult& result) {
  return write_result(result, [](json::Writer& w, const ParsedDateTime& v) {
    w.begin_object();
    write_date_members(w, v.year, v.month, v.day);
    write_time_members(w, v.hour, v.minute, v.second, v.nanosecond);
    w.end_object();
  });
}

std::string write_number_parse_result(const NumberParseResult& result) {
  // Number results know only three states.
  ParseState state = result.state;
  // An ambiguous result, for example, is written as "invalid" but keeps its error kind.
  if (state != ParseState::valid && state != ParseState::incomplete) state = ParseState::invalid;
  json::Writer w;
  w.begin_object();
  write_parse_state(w, state);
  w.plain_key("value");
  if (result.value) {
    w.string(*result.value);
  } else {
    w.null();
  }
  write_parse_error_kind(w, result.error);
  w.end_object();
  return w.take();
}

I18nError parse_result_json_error(I18nErrorCode code, std::string_view text, std::uint64_t line, std::uint64_t column) {
  std::string message(text);
  if (line != 0) {
    message += " at line ";
    message += std::to_string(line);
    message += " column ";
    message += std::to_string(column);
  }
  return I18nError::make(code, std::move(message));
}

}  // namespace velto::i18n::parse
