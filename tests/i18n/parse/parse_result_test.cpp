/*
 * Pins the exact JSON text written for parse results of dates, times, date-times and numbers.
 * Results are built in memory, handed to a writer and compared as whole strings, so key order and
 * spacing count too. The writers share one shape of state, value and error, where value is null on
 * a failure and error is null on success. The last test covers a separate error value made from a
 * code, a message and an optional position.
 */
#include "i18n/parse/parse_result.h"

#include <gtest/gtest.h>

#include "i18n/parse/error_kinds.h"

namespace velto::i18n::parse {
namespace {

TEST(ParseResultJson, ValidTemporalValuesAreObjectsOfIntegers) {
  EXPECT_EQ(write_date_parse_result(DateParseResult::ok({2024, 3, 5})),
            R"({"state":"valid","value":{"year":2024,"month":3,"day":5},"error":null})");
  // The year is a bare integer: 24 is written without padding, and -5 below keeps its minus.
  EXPECT_EQ(write_date_parse_result(DateParseResult::ok({24, 1, 9})),
            R"({"state":"valid","value":{"year":24,"month":1,"day":9},"error":null})");
  EXPECT_EQ(write_date_parse_result(DateParseResult::ok({-5, 1, 9})),
            R"({"state":"valid","value":{"year":-5,"month":1,"day":9},"error":null})");
  EXPECT_EQ(write_time_parse_result(TimeParseResult::ok({13, 5, 0, 0})),
            R"({"state":"valid","value":{"hour":13,"minute":5,"second":0,"nanosecond":0},"error":null})");
  EXPECT_EQ(write_datetime_parse_result(DateTimeParseResult::ok(join_date_time({1987, 11, 23}, {13, 47, 59}))),
            R"({"state":"valid","value":{"year":1987,"month":11,"day":23,"hour":13,"minute":47,)"
            R"("second":59,"nanosecond":0},"error":null})");
}

// The same faults go through the date, time and date-time writers, which have to give identical
// text because a failure carries no fields.
TEST(ParseResultJson, FailuresHaveNullValueAndTheirKind) {
  struct Case {
    ParseState state;
    std::string_view kind;
    const char* json;
  } cases[] = {
      {ParseState::incomplete, kind::unfinished_date_separator,
       R"({"state":"incomplete","value":null,"error":"unfinished_date_separator"})"},
      {ParseState::invalid, kind::invalid_date, R"({"state":"invalid","value":null,"error":"invalid_date"})"},
      {ParseState::ambiguous, kind::ambiguous_month_name,
       R"({"state":"ambiguous","value":null,"error":"ambiguous_month_name"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_date_parse_result(DateParseResult::fail(c.state, c.kind)), c.json);
    const std::string time = write_time_parse_result(TimeParseResult::fail(c.state, c.kind));
    EXPECT_EQ(time, c.json);
    // Here the kind comes before the state, the reverse of fail.
    EXPECT_EQ(write_datetime_parse_result(result_from<ParsedDateTime>({c.kind, c.state})), c.json);
  }
}

TEST(ParseResultJson, NumberValueIsAStringAndNeverAmbiguous) {
  // A quoted string keeps "-0012.50" digit for digit; a JSON number may not have leading zeros.
  EXPECT_EQ(write_number_parse_result(NumberParseResult::ok("-0012.50")),
            R"({"state":"valid","value":"-0012.50","error":null})");
  EXPECT_EQ(write_number_parse_result(NumberParseResult::fail(ParseState::incomplete, kind::empty)),
            R"({"state":"incomplete","value":null,"error":"empty"})");
  // The ambiguous state is written as invalid for a number, while the kind passes through
  // unchanged.
  EXPECT_EQ(write_number_parse_result(NumberParseResult::fail(ParseState::ambiguous, kind::whitespace)),
            R"({"state":"invalid","value":null,"error":"whitespace"})");
  // Whatever byte the state holds.
  EXPECT_EQ(write_number_parse_result({static_cast<ParseState>(200), std::nullopt, kind::empty}),
            R"({"state":"invalid","value":null,"error":"empty"})");
}

TEST(ParseResultJson, WriterErrorCarriesTheWritersCode) {
  const auto located = parse_result_json_error(I18nErrorCode::DateParseJson, "bad", 1, 7);
  EXPECT_EQ(located.code, "I18N_DATE_PARSE_JSON");
  EXPECT_EQ(located.message, "bad at line 1 column 7");
  EXPECT_FALSE(located.path.has_value());
  EXPECT_EQ(parse_result_json_error(I18nErrorCode::TimeParseJson, "bad").message, "bad");
}

}  // namespace
}  // namespace velto::i18n::parse
