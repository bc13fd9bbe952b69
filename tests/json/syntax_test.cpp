// The JSON grammar: which message a malformed document gets, and where.
#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"

namespace velto::json {
namespace {

// Pins down which documents the reader accepts, the exact message and position for those it
// rejects, and how strings are decoded. Most tests skip a whole value and then require the end of
// the document, so grammar, nesting and string checks run without storing anything. The string
// tests read values instead and compare the decoded bytes. This helper joins its parts between
// quotes without escaping them, which lets callers place raw control bytes, broken UTF-8 or
// ready-made escapes at a chosen offset.
std::string in_quotes(std::string_view head, std::string_view middle, std::string_view tail) {
  std::string doc(1, '"');
  doc.append(head).append(middle).append(tail).push_back('"');
  return doc;
}

// finish_document runs only if the value was skipped, so the error returned belongs to the first
// step that failed. Without the second step, `[1] x` would pass, because skip_value stops after
// the array.
std::string skip_document(std::string_view text) {
  Reader r(text);
  if (r.skip_value() && r.finish_document()) return "ok";
  return r.error().text();
}

// Columns count bytes from 1, and the column named is usually that of the offending byte: in
// `[1,]` the bracket at column 4. At the end of input it is the number of bytes on the line, so
// `[1` gives 2 and an empty document 0. A line feed starts a new line, and a carriage return
// before it does not add another.
TEST(JsonSyntax, MalformedDocumentsGetExactMessageAndPlace) {
  struct Case {
    // Must be a std::string because one row ends in a NUL byte that counts as a trailing
    // character.
    std::string doc;
    std::string want;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\", "EOF while parsing a string at line 1 column 3"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {std::string("\"a\x01\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},      // overlong
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},  // encoded surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},
      {"\"\xff\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"trUe", "expected ident at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"NaN", "expected value at line 1 column 1"},
      {"Infinity", "expected value at line 1 column 1"},
      {"-Infinity", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"'a'", "expected value at line 1 column 1"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"1x", "trailing characters at line 1 column 2"},
      {"{}\n\n  }", "trailing characters at line 3 column 3"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"[\r\n1,\r\n]", "trailing comma at line 3 column 1"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {std::string("[1]\0", 4), "trailing characters at line 1 column 4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(skip_document(c.doc), c.want) << "document: " << c.doc;
  }
}

// Numbers too small for a double are valid, so `1e-400` passes. A huge positive exponent passes as
// well when the digits are zero, as in `0e999999999999`.
TEST(JsonSyntax, ValidDocumentsPass) {
  const char* docs[] = {"0",
                        "-0",
                        "1.5e-3",
                        "1E+2",
                        "[]",
                        "{}",
                        " [ 1 , { \"a\" : [ null , true , false ] } ] ",
                        "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\"",
                        "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"",
                        "1e-400",
                        "0e999999999999",
                        "-1e-99999999999"};
  for (const char* d : docs) EXPECT_EQ(skip_document(d), "ok") << d;
}

// Level 128 is refused at the bracket that opens it, before its contents are looked at.
TEST(JsonSyntax, NestingBudgetAllows127Levels) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(skip_document(ok), "ok");
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(skip_document(deep), "recursion limit exceeded at line 1 column 128");
  std::string mixed;
  // Objects and arrays draw on the same budget. Each round adds two levels in six bytes, so the
  // 64th round opens level 128 with its last byte, at column 64 * 6 = 384.
  for (int i = 0; i < 64; ++i) mixed += "{\"a\":[";
  EXPECT_EQ(skip_document(mixed), "recursion limit exceeded at line 1 column 384");
}

// A budget of n allows n - 1 open levels. With 1 even the outermost bracket is refused, and zero
// or negative budgets behave the same instead of wrapping round to a large limit.
TEST(JsonSyntax, SmallerBudgetsStopEarlier) {
  for (const int budget : {-5, 0, 1}) {
    Reader r("[]", budget);
    EXPECT_FALSE(r.skip_value());
    EXPECT_EQ(r.error().text(), "recursion limit exceeded at line 1 column 1") << budget;
  }
  // The outer array fits in a budget of 2 and the inner one does not, hence column 2; a budget of
  // 3 lets both through.
  Reader two("[[]]", 2);
  EXPECT_FALSE(two.skip_value());
  EXPECT_EQ(two.error().text(), "recursion limit exceeded at line 1 column 2");
  Reader three("[[]]", 3);
  EXPECT_TRUE(three.skip_value());
}

TEST(JsonSyntax, HugeAndHostileInputFailsCleanly) {
  // A million open brackets stop at the budget, without deep recursion.
  EXPECT_EQ(skip_document(std::string(1000000, '[')), "recursion limit exceeded at line 1 column 128");
  // An integer of a million digits overflows a double.
  EXPECT_EQ(skip_document(std::string(1, '1').append(1000000, '0')), "number out of range at line 1 column 1000001");
  // Underflow is no error, however many zeros come before the first nonzero digit.
  EXPECT_EQ(skip_document(std::string("0.").append(1000000, '0').append(1, '1')), "ok");
  // A 32 MB string without escapes is read in one pass.
  std::string big = in_quotes(std::string(32u << 20, 'x'), "", "");
  EXPECT_EQ(skip_document(big), "ok");
  // Dropping the closing quote leaves 1 + 32 * 1048576 bytes, so the end is reported at column
  // 33554433.
  big.pop_back();
  EXPECT_EQ(skip_document(big), "EOF while parsing a string at line 1 column " + std::to_string(big.size()));
  // Exponent digits past 32 bits.
  EXPECT_EQ(skip_document("1e99999999999"), "number out of range at line 1 column 12");
}

TEST(JsonSyntax, StringsDecodeEscapesAndKeepUtf8) {
  struct Case {
    const char* doc;
    std::string want;
  };
  // Hex digits may be in either case. The pair d83d, de00 combines to 0x10000 + (0x3d << 10) +
  // 0x200 = 0x1f600, which becomes four UTF-8 bytes. The last row puts 26 plain bytes before the
  // escape and 16 after it, so the text on both sides must be kept.
  const Case cases[] = {
      {"\"plain\"", "plain"},
      {"\"a\\\"b\\\\c\\/d\"", "a\"b\\c/d"},
      {"\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
      {"\"\\u0000\"", std::string("\0", 1)},
      {"\"\\u00e9\\u20AC\"", "\xc3\xa9\xe2\x82\xac"},
      {"\"\\ud83d\\ude00\"", "\xf0\x9f\x98\x80"},
      {"\"\xf0\x9f\x98\x80 ok\"", "\xf0\x9f\x98\x80 ok"},
      {"\"0123456789abcdefghijklmnop\\n0123456789abcdef\"", "0123456789abcdefghijklmnop\n0123456789abcdef"},
  };
  for (const Case& c : cases) {
    Reader r(c.doc);
    std::string out;
    ASSERT_TRUE(r.read_string(out)) << c.doc << ": " << r.error().text();
    EXPECT_EQ(out, c.want) << c.doc;
    EXPECT_TRUE(r.finish_document());
  }
}

TEST(JsonSyntax, StringViewBorrowsWhenThereAreNoEscapes) {
  // A named string, because the reader and the borrowed view refer to its bytes and the test
  // compares addresses within it.
  const std::string doc = "[\"abc\",\"a\\nb\"]";
  Reader r(doc);
  std::string scratch;
  std::string_view v;
  // Starts as true, and the same variable goes to each next_element call for this array, so the
  // flag carries over from one element to the next.
  bool first = true;
  ASSERT_TRUE(r.enter_array());
  ASSERT_EQ(r.next_element(first), Reader::Step::Item);
  ASSERT_TRUE(r.read_string_view(v, scratch));
  EXPECT_EQ(v, "abc");
  // The view points into the document itself, past the bracket and the opening quote, which shows
  // that nothing was copied.
  EXPECT_EQ(v.data(), doc.data() + 2);
  ASSERT_EQ(r.next_element(first), Reader::Step::Item);
  // The source holds a backslash and an `n` where the value has one line feed, so no slice of the
  // document could serve as the result; scratch gives the decoded text somewhere to live.
  ASSERT_TRUE(r.read_string_view(v, scratch));
  EXPECT_EQ(v, "a\nb");
  // The end of the array has to be reported before leave_array is called, and the document can be
  // finished only after that.
  EXPECT_EQ(r.next_element(first), Reader::Step::End);
  EXPECT_TRUE(r.leave_array());
  EXPECT_TRUE(r.finish_document());
}

}  // namespace
}  // namespace velto::json

namespace velto::json {
namespace {

// With lengths up to 40, the special byte falls before, on and after block edges, and in tails too
// short for a full block. A length of 0 skips the inner loop and tests just the empty string.
TEST(JsonSyntax, StringScanHandlesSpecialsAtEveryOffset) {
  // Escapes, non-ASCII and faults placed at each offset of strings around
  // the 16-byte scan blocks.
  for (std::size_t len = 0; len <= 40; ++len) {
    for (std::size_t at = 0; at < len; ++at) {
      const std::string head(at, 'a');
      // One place is left for the special character, so the decoded line-feed case has exactly len
      // bytes, though its source is one byte longer.
      const std::string tail(len - at - 1, 'b');
      {
        const std::string doc = in_quotes(head, "\\n", tail);
        Reader r(doc);
        std::string out;
        ASSERT_TRUE(r.read_string(out));
        ASSERT_EQ(out, head + "\n" + tail);
      }
      {
        const std::string doc = in_quotes(head, "\xc3\xa9", tail);
        Reader r(doc);
        std::string out;
        ASSERT_TRUE(r.read_string(out));
        ASSERT_EQ(out, head + "\xc3\xa9" + tail);
      }
      {
        const std::string doc = in_quotes(head, "\x01", tail);
        // The opening quote is column 1, so the byte at offset `at` is column at + 2. Going
        // through skip_document shows that skipped strings are checked too.
        EXPECT_EQ(skip_document(doc),
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                      std::to_string(at + 2));
      }
      {
        const std::string doc = in_quotes(head, "\xff", tail);
        // The whole document length is expected, wherever the bad byte stands, because UTF-8 is
        // judged at the closing quote.
        EXPECT_EQ(skip_document(doc), "invalid unicode code point at line 1 column " + std::to_string(doc.size()));
      }
    }
    const std::string plain = in_quotes(std::string(len, 'z'), "", "");
    EXPECT_EQ(skip_document(plain), "ok");
    // Cutting off the quote leaves the opening quote and len letters, hence column len + 1; an
    // empty string gives 1.
    EXPECT_EQ(skip_document(plain.substr(0, plain.size() - 1)),
              "EOF while parsing a string at line 1 column " + std::to_string(len + 1));
  }
}

}  // namespace
}  // namespace velto::json
