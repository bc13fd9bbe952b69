#pragma once
// The outcome of reading localized user input, and its JSON form
// {"state":…,"value":…,"error":…}. Faults of the input are results, never
// errors: only a failure of the JSON writer itself becomes an I18nError.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/error/i18n_error.h"

namespace velto::json {
class Writer;
}

namespace velto::i18n::parse {

enum class ParseState : std::uint8_t {
  valid = 0,       // the input denotes a value
  incomplete = 1,  // something is still missing
  invalid = 2,     // typing more cannot make it a value
  ambiguous = 3,   // a month name that several months share
};

// "valid", "incomplete", "invalid", "ambiguous".
std::string_view json_name(ParseState state);

// Always a date of the ISO calendar.
struct ParsedDate {
  std::int32_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  friend bool operator==(const ParsedDate&, const ParsedDate&) = default;
};

struct ParsedTime {
  std::uint8_t hour = 0;  // 0 to 23
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;  // no input form carries fractions
  friend bool operator==(const ParsedTime&, const ParsedTime&) = default;
};

struct ParsedDateTime {
  std::int32_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;
  friend bool operator==(const ParsedDateTime&, const ParsedDateTime&) = default;
};

ParsedDateTime join_date_time(const ParsedDate& date, const ParsedTime& time);

// The result of one parse. Invariant (kept by the constructors below): the
// state is valid exactly when a value is present, and then no error is set.
template <class Value>
struct LocalizedParseResult {
  ParseState state = ParseState::incomplete;
  std::optional<Value> value;
  std::optional<std::string_view> error;  // one of the constants of error_kinds.h

  static LocalizedParseResult ok(Value v) { return {ParseState::valid, std::move(v), std::nullopt}; }
  static LocalizedParseResult fail(ParseState state, std::string_view kind) { return {state, std::nullopt, kind}; }
  bool is_valid() const { return state == ParseState::valid; }
};

// Number and percent results carry the exact decimal text that was read.
using NumberParseResult = LocalizedParseResult<std::string>;
using DateParseResult = LocalizedParseResult<ParsedDate>;
using TimeParseResult = LocalizedParseResult<ParsedTime>;
using DateTimeParseResult = LocalizedParseResult<ParsedDateTime>;

// A temporal scanner's refusal: its kind and how far the input is from a
// value (incomplete, invalid or ambiguous).
struct TemporalScanError {
  std::string_view kind;
  ParseState severity = ParseState::invalid;
  friend bool operator==(const TemporalScanError&, const TemporalScanError&) = default;
};

inline TemporalScanError incomplete(std::string_view kind) { return {kind, ParseState::incomplete}; }
inline TemporalScanError invalid(std::string_view kind) { return {kind, ParseState::invalid}; }

template <class Value>
LocalizedParseResult<Value> result_from(const TemporalScanError& error) {
  return LocalizedParseResult<Value>::fail(error.severity, error.kind);
}

// Compact JSON objects: "state", then "value" (an object of integers, or
// null), then "error" (the kind, or null).
std::string write_date_parse_result(const DateParseResult& result);
std::string write_time_parse_result(const TimeParseResult& result);
std::string write_datetime_parse_result(const DateTimeParseResult& result);
// The value is a JSON string; every state other than valid and incomplete
// is written "invalid", so number results are never "ambiguous".
std::string write_number_parse_result(const NumberParseResult& result);

// The "state" and "error" members of an open object.
void write_parse_state(json::Writer& out, ParseState state);
void write_parse_error_kind(json::Writer& out, std::optional<std::string_view> kind);

// The error for a failed result writer, with the writer's code
// (I18N_DATE_PARSE_JSON, I18N_TIME_PARSE_JSON, I18N_DATETIME_PARSE_JSON,
// I18N_NUMBER_PARSE_JSON, I18N_PERCENT_PARSE_JSON): "{text} at line {l}
// column {c}" when the line is not 0, else the text alone.
I18nError parse_result_json_error(I18nErrorCode code, std::string_view text, std::uint64_t line = 0,
                                  std::uint64_t column = 0);

}  // namespace velto::i18n::parse
