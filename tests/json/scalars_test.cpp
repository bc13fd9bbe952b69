// Typed scalar reads: integer ranges, the naming of unexpected values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "json/float_text.h"
#include "json/quoted_form.h"
#include "json/reader.h"

namespace velto::json {
namespace {

using ReadFn = std::function<bool(Reader&)>;

// Checks Reader's typed scalar reads and the helpers that turn floats, strings and names into
// message text. Read tests make a Reader over a document and call one read; the Reader consumes
// its input, so each row gets a new one. Here the callback makes the call and its bool result
// decides between "ok" and the text of the error the reader kept, so one string comparison covers
// success, message and position. The helper tests need no reader and compare returned strings with
// tables.
std::string run(std::string_view doc, const ReadFn& fn) {
  Reader r(doc);
  if (fn(r)) return "ok";
  return r.error().text();
}

// A scalar of the wrong type or range is consumed before it is refused, so the column is that of
// its last byte: `"5"` read as u32 fails at column 3. An array or object is refused without being
// entered, so `[1]` fails at column 0 and ` {}` at column 1, after the space.
TEST(JsonScalars, WrongTypesAndRangesNameTheValueFound) {
  std::uint32_t u32 = 0;
  std::int32_t i32 = 0;
  std::uint64_t u64 = 0;
  std::string s;
  bool b = false;
  const ReadFn as_u32 = [&](Reader& r) { return r.read_u32(u32); };
  const ReadFn as_i32 = [&](Reader& r) { return r.read_i32(i32); };
  const ReadFn as_u64 = [&](Reader& r) { return r.read_u64(u64); };
  const ReadFn as_string = [&](Reader& r) { return r.read_string(s); };
  const ReadFn as_bool = [&](Reader& r) { return r.read_bool(b); };
  const ReadFn as_unit = [&](Reader& r) { return r.read_null(); };
  struct Case {
    const char* doc;
    // Points at one of the local callbacks above, which capture the output variables by reference,
    // so both must outlive the loop. The values stored there are not checked in this test.
    const ReadFn* fn;
    std::string want;
  };
  // An integer that fits 64 bits but not the target is an "invalid value"; anything read as
  // floating point is an "invalid type". Integers outside the 64-bit ranges fall in the second
  // group: 18446744073709551616 is one above the u64 maximum and is named as
  // `18446744073709552000.0`. `-0` does too, since an integer would lose its sign, and `1e2` is
  // refused although it equals 100.
  const Case cases[] = {
      {"4294967295", &as_u32, "ok"},
      {"4294967296", &as_u32, "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"-1", &as_u32, "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"1.0", &as_u32, "invalid type: floating point `1.0`, expected u32 at line 1 column 3"},
      {"-0", &as_u32, "invalid type: floating point `-0.0`, expected u32 at line 1 column 2"},
      {"1e2", &as_u32, "invalid type: floating point `100.0`, expected u32 at line 1 column 3"},
      {"\"5\"", &as_u32, "invalid type: string \"5\", expected u32 at line 1 column 3"},
      {"-2147483648", &as_i32, "ok"},
      {"2147483648", &as_i32, "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
      {"-2147483649", &as_i32, "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
      {"1.5", &as_i32, "invalid type: floating point `1.5`, expected i32 at line 1 column 3"},
      {"18446744073709551615", &as_u64, "ok"},
      {"18446744073709551616", &as_u64,
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 20"},
      {"-9223372036854775809", &as_u64,
       "invalid type: floating point `-9223372036854776000.0`, expected u64 at line 1 column 20"},
      {"-9223372036854775808", &as_u64,
       "invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 20"},
      {"5", &as_string, "invalid type: integer `5`, expected a string at line 1 column 1"},
      {"[1]", &as_string, "invalid type: sequence, expected a string at line 1 column 0"},
      {" {}", &as_string, "invalid type: map, expected a string at line 1 column 1"},
      {"true", &as_string, "invalid type: boolean `true`, expected a string at line 1 column 4"},
      {"false", &as_string, "invalid type: boolean `false`, expected a string at line 1 column 5"},
      {"null", &as_string, "invalid type: null, expected a string at line 1 column 4"},
      {"", &as_string, "EOF while parsing a value at line 1 column 0"},
      {"x", &as_string, "expected value at line 1 column 1"},
      {"nul", &as_string, "EOF while parsing a value at line 1 column 3"},
      {"\"a\\u0009\\\"b\"", &as_u64, "invalid type: string \"a\\t\\\"b\", expected u64 at line 1 column 12"},
      {"\"x\"", &as_bool, "invalid type: string \"x\", expected a boolean at line 1 column 3"},
      {"1", &as_unit, "invalid type: integer `1`, expected unit at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.doc, *c.fn), c.want) << c.doc;
}

TEST(JsonScalars, IntegersReadBackExactly) {
  std::int64_t i = 0;
  // The magnitude 9223372036854775808 does not fit a positive int64, so parsing the digits as
  // signed and negating afterwards would overflow on this input.
  Reader r1("-9223372036854775808");
  ASSERT_TRUE(r1.read_i64(i));
  EXPECT_EQ(i, INT64_MIN);
  std::uint64_t u = 0;
  Reader r2("18446744073709551615");
  ASSERT_TRUE(r2.read_u64(u));
  EXPECT_EQ(u, UINT64_MAX);
  std::int32_t s = 0;
  // White space before the number is skipped by the read; the space after it is left for
  // finish_document, which must accept it.
  Reader r3(" -5 ");
  ASSERT_TRUE(r3.read_i32(s));
  EXPECT_EQ(s, -5);
  EXPECT_TRUE(r3.finish_document());
}

// The text has the fewest digits that still identify the double, padded with zeros instead of
// using an exponent, and whole numbers end in `.0`. For 2 to the 64th the digits are
// 18446744073709552, and three zeros bring them to the 20 digits the value needs.
TEST(JsonScalars, FloatTextIsShortestPlainDecimal) {
  struct Case {
    double value;
    std::string want;
  };
  // The extremes fix the padding: 5e-324 has 323 zeros after the point before its 5, and the
  // largest double has 17 digits followed by 292 zeros, 309 in all.
  const Case cases[] = {
      {1.0, "1.0"},
      {1.5, "1.5"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {1e21, "1000000000000000000000.0"},
      {1e-7, "0.0000001"},
      {-2.5e-3, "-0.0025"},
      {18446744073709551616.0, "18446744073709552000.0"},
      {5e-324, std::string("0.").append(323, '0').append(1, '5')},
      {1.7976931348623157e308, std::string("17976931348623157").append(292, '0').append(".0")},
  };
  // Comparing text also tells -0.0 from 0.0, which compare equal as doubles.
  for (const Case& c : cases) EXPECT_EQ(float_text(c.value), c.want);
}

TEST(JsonScalars, QuotedFormEscapesOnlyWhatCannotBeSeen) {
  struct Case {
    // A std::string built with an explicit length keeps a leading NUL, where a C string would end
    // at once.
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"plain 'x'", "\"plain 'x'\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\0\t\r\n", 4), "\"\\0\\t\\r\\n\""},
      {"\x01\x1b\x7f", "\"\\u{1}\\u{1b}\\u{7f}\""},
      {"\xc3\xa9\xc3\x9f \xf0\x9f\x98\x80", "\"\xc3\xa9\xc3\x9f \xf0\x9f\x98\x80\""},  // é ß 😀
      {"\xe2\x80\x8e", "\"\\u{200e}\""},                                               // LRM (Cf)
      {"\xe2\x80\xae", "\"\\u{202e}\""},                                               // RLO (Cf)
      {"\xc2\xa0", "\"\\u{a0}\""},                                                     // NBSP (Zs)
      {"e\xcc\x81", "\"e\\u{301}\""},                                                  // combining acute
      {"\xe2\x80\xa8", "\"\\u{2028}\""},                                               // Zl
      {"\xee\x80\x80", "\"\\u{e000}\""},                                               // Co
      {"\xcd\xb8", "\"\\u{378}\""},                                                    // unassigned
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_form(c.text), c.want) << c.text;
}

// quoted_excerpt quotes every name here, while shown_name returns it bare unless it is too long or
// holds something hidden or undecodable. A quote or backslash alone does not force quoting, and an
// empty name stays empty. When shown_name does quote, its result equals the excerpt.
TEST(JsonScalars, ShownNamesAreOneShortEscapedLine) {
  struct Case {
    std::string text;
    std::string excerpt;
    std::string name;
  };
  // Exactly at the limit, so it must come back whole; the row with one more `x` is cut and gets
  // `...` after the closing quote.
  const std::string long_name(kExcerptChars, 'n');
  const std::string e_acute = "\xc3\xa9";
  std::string long_accents;
  // The `<=` makes one accent more than the limit. Each takes two bytes, so the expected excerpt
  // keeps 2 * kExcerptChars bytes.
  for (std::size_t i = 0; i <= kExcerptChars; ++i) long_accents += e_acute;
  const Case cases[] = {
      {"app", "\"app\"", "app"},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
      {std::string("m\0", 2), "\"m\\0\"", "\"m\\0\""},
      {"m\x1b[31m", "\"m\\u{1b}[31m\"", "\"m\\u{1b}[31m\""},
      {"\xe2\x80\xaem", "\"\\u{202e}m\"", "\"\\u{202e}m\""},
      {"first\r\nsecond", "\"first\\r\\nsecond\"", "\"first\\r\\nsecond\""},
      {long_name, "\"" + long_name + "\"", long_name},
      {long_name + "x", "\"" + long_name + "\"...", "\"" + long_name + "\"..."},
      // characters, not bytes, are counted
      {long_accents, "\"" + long_accents.substr(0, 2 * kExcerptChars) + "\"...",
       "\"" + long_accents.substr(0, 2 * kExcerptChars) + "\"..."},
      {"\xff", "\"\\u{fffd}\"", "\"\\u{fffd}\""},
      {"", "\"\"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quoted_excerpt(c.text), c.excerpt) << c.text;
    EXPECT_EQ(shown_name(c.text), c.name) << c.text;
  }
}

}  // namespace
}  // namespace velto::json
