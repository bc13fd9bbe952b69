// Records in object or array form, enumerations, maps, buffered values.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "json/reader.h"
#include "json/records.h"

namespace velto::json {
namespace {

// A small record: `a` required, `b` optional (default 7), `c` nullable.
struct Pair {
  std::uint32_t a = 0;
  std::uint32_t b = 7;
  std::optional<std::string> c;
};

// The order sets the index that next() reports, which read_pair() tests as 0, 1 and 2, and also
// the position of each value in the array form. The flag says whether a missing field is an error.
constexpr Field kPairFields[] = {{"a", true}, {"b", false}, {"c", false}};

// Reads either form of the record with the same loop: next() gives the index of the field whose
// value comes next, and the body must read exactly that value. Fields that never turn up keep the
// defaults already in out.
bool read_pair(Reader& r, Pair& out, UnknownFields unknown) {
  RecordReader rec(r, "Pair", kPairFields, unknown);
  if (!rec.begin()) return false;
  // The loop ends on the last field but also on a fault such as an unknown key, so the end of the
  // loop alone is no success; finish() gives the verdict.
  for (std::size_t f; rec.next(f);) {
    bool ok = true;
    if (f == 0) ok = r.read_u32(out.a);
    if (f == 1) ok = r.read_u32(out.b);
    if (f == 2) {
      bool was_null = false;
      // The null has to be tried before the string. If there was one, it has been consumed and c
      // stays empty, just as if the field were missing; otherwise emplace() creates the string
      // that is then read into.
      ok = r.read_null_if_present(was_null);
      if (ok && !was_null) ok = r.read_string(out.c.emplace());
    }
    if (!ok) return false;
  }
  return rec.finish();
}

// Turns success and failure alike into one string, so a table can compare both with a single
// check. finish_document() is part of it so that text after the record is an error as well.
std::string pair_result(std::string_view doc, UnknownFields unknown = UnknownFields::Refuse) {
  Reader r(doc);
  Pair p;
  if (!read_pair(r, p, unknown) || !r.finish_document()) return r.error().text();
  return "a=" + std::to_string(p.a) + " b=" + std::to_string(p.b) + " c=" + (p.c ? *p.c : "-");
}

TEST(JsonRecords, ObjectAndArrayFormsReadTheSameRecord) {
  struct Case {
    const char* doc;
    std::string want;
  };
  // The array form may stop early as long as the required fields are there: [1] gives a and leaves
  // b at 7. In the object form the order of the keys is free.
  const Case cases[] = {
      {"{\"a\":1}", "a=1 b=7 c=-"},
      {"{ \"c\" : \"x\" , \"a\" : 2 , \"b\" : 3 }", "a=2 b=3 c=x"},
      {"{\"a\":1,\"c\":null}", "a=1 b=7 c=-"},
      {"[1]", "a=1 b=7 c=-"},
      {"[1,2]", "a=1 b=2 c=-"},
      {"[1,2,\"z\"]", "a=1 b=2 c=z"},
      {"[1,2,null]", "a=1 b=2 c=-"},
      // Keys spelled with escapes name the same fields.
      {"{\"\\u0061\":5,\"\\u0062\":6}", "a=5 b=6 c=-"},
      {"{\"c\":\"x\",\"b\":3,\"a\":2}", "a=2 b=3 c=x"},
  };
  for (const Case& c : cases) EXPECT_EQ(pair_result(c.doc), c.want) << c.doc;
}

TEST(JsonRecords, ShapeFaultsGetTheRecordMessages) {
  struct Case {
    std::string doc;
    std::string want;
  };
  // The columns show when a fault is noticed. A missing field is known only at the closing brace,
  // column 7 in {"b":1}. A duplicate is noticed right after its key, before its value: column 10
  // in {"a":1,"a":2}, and 11 when a space follows the key. For the long string, the quoted text
  // stops at 80 characters but the column, 102, still counts all 100 and both quotes.
  const Case cases[] = {
      {"{}", "missing field `a` at line 1 column 2"},
      {"{\"b\":1}", "missing field `a` at line 1 column 7"},
      {"{\"a\":1,\"a\":2}", "duplicate field `a` at line 1 column 10"},
      {"{\"a\":1,\"a\" :2}", "duplicate field `a` at line 1 column 11"},
      {"{\"a\":1,\"b\":2,\"b\":3}", "duplicate field `b` at line 1 column 16"},
      {"{\"b\":2,\"a\":1,\"b\":3}", "duplicate field `b` at line 1 column 16"},
      {"{\"a\":1,\"\\u0061\":2}", "duplicate field `a` at line 1 column 15"},
      {"{\"ab\":1}", "unknown field `ab`, expected one of `a`, `b`, `c` at line 1 column 5"},
      {"{\"a\":1,\"bc\":1}", "unknown field `bc`, expected one of `a`, `b`, `c` at line 1 column 11"},
      {"{\"\":1}", "unknown field ``, expected one of `a`, `b`, `c` at line 1 column 3"},
      {"{\"d\":1}", "unknown field `d`, expected one of `a`, `b`, `c` at line 1 column 4"},
      {"{\"A\":1}", "unknown field `A`, expected one of `a`, `b`, `c` at line 1 column 4"},
      {"[]", "invalid length 0, expected struct Pair with 3 elements at line 1 column 2"},
      {"[1,2,null,4]", "trailing characters at line 1 column 11"},
      {"[1,2,null,]", "trailing comma at line 1 column 11"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"5", "invalid type: integer `5`, expected struct Pair at line 1 column 1"},
      {"null", "invalid type: null, expected struct Pair at line 1 column 4"},
      {"\"x\"", "invalid type: string \"x\", expected struct Pair at line 1 column 3"},
      {"{\"a\":\"1\"}", "invalid type: string \"1\", expected u32 at line 1 column 8"},
      {"{\"a\":1} {}", "trailing characters at line 1 column 9"},
      {"{\"a\":1,\"c\":5}", "invalid type: integer `5`, expected a string at line 1 column 12"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      // a caller's text comes back escaped, and at most 80 characters of it
      {"{\"a\\u0000\":1}", "unknown field `\"a\\0\"`, expected one of `a`, `b`, `c` at line 1 column 10"},
      {"\"" + std::string(100, 'x') + "\"",
       "invalid type: string \"" + std::string(80, 'x') + "\"..., expected struct Pair at line 1 column 102"},
      {"\"one\\ntwo\"", "invalid type: string \"one\\ntwo\", expected struct Pair at line 1 column 10"},
  };
  for (const Case& c : cases) EXPECT_EQ(pair_result(c.doc), c.want) << c.doc;
}

TEST(JsonRecords, UnknownKeysCanBeSkippedWithTheirValues) {
  // Unknown keys stand on both sides of a, and the first has a nested value, so a is found only if
  // the skip ends exactly where that value does.
  EXPECT_EQ(pair_result("{\"x\":{\"deep\":[1,{\"y\":null}]},\"a\":4,\"z\":\"s\"}", UnknownFields::Skip), "a=4 b=7 c=-");
  // Skipped values are still checked, and duplicates still refused.
  EXPECT_EQ(pair_result("{\"x\":[1,}", UnknownFields::Skip), "expected value at line 1 column 9");
  EXPECT_EQ(pair_result("{\"a\":1,\"x\":0,\"a\":1}", UnknownFields::Skip), "duplicate field `a` at line 1 column 16");
}

TEST(JsonRecords, ExpectationTextsFollowTheFieldCount) {
  const std::span<const Field> none;
  constexpr Field one[] = {{"only", true}};
  constexpr Field two[] = {{"x", true}, {"y", true}};
  struct Case {
    std::span<const Field> fields;
    const char* name;
    const char* doc;
    std::string want;
  };
  // The wording depends on the number of fields: none, a single name, or two joined by "or"; three
  // or more, as in Pair, are listed after "one of". The element count switches between singular
  // and plural as well.
  const Case cases[] = {
      {none, "Empty", "{}", "ok"},
      {none, "Empty", "[]", "ok"},
      {none, "Empty", "{\"style\":\"x\"}", "unknown field `style`, there are no fields at line 1 column 8"},
      {none, "Empty", "[1]", "trailing characters at line 1 column 2"},
      {one, "One", "[]", "invalid length 0, expected struct One with 1 element at line 1 column 2"},
      {one, "One", "{\"x\":1}", "unknown field `x`, expected `only` at line 1 column 4"},
      {two, "Two", "{\"z\":1}", "unknown field `z`, expected `x` or `y` at line 1 column 4"},
      {two, "Two", "[1]", "invalid length 1, expected struct Two with 2 elements at line 1 column 3"},
      {two, "Two", "[1 , 2 ]", "ok"},
  };
  for (const Case& c : cases) {
    Reader r(c.doc);
    RecordReader rec(r, c.name, c.fields);
    bool ok = rec.begin();
    // The values do not matter here, so each is skipped. ok is tested first so that next() is not
    // called again after a value has failed.
    for (std::size_t f; ok && rec.next(f);) ok = r.skip_value();
    ok = ok && rec.finish() && r.finish_document();
    EXPECT_EQ(ok ? "ok" : r.error().text(), c.want) << c.doc;
  }
}

TEST(JsonRecords, VariantsAcceptNameOrUnitObject) {
  constexpr std::string_view names[] = {"long", "short", "narrow"};
  struct Case {
    const char* doc;
    std::string want;
  };
  // A variant is either its bare name or an object with that name as its only key and null as its
  // value. The result is the position in names, so "short" gives 1. A second key is refused even
  // when it is a valid name, and names must match in full and in case.
  const Case cases[] = {
      {"\"short\"", "1"},
      {"{\"narrow\":null}", "2"},
      {" { \"long\" : null } ", "0"},
      {"\"\\u0073hort\"", "1"},
      {"\"shorts\"", "unknown variant `shorts`, expected one of `long`, `short`, `narrow` at line 1 column 8"},
      {"\"shor\"", "unknown variant `shor`, expected one of `long`, `short`, `narrow` at line 1 column 6"},
      {"\"Long\"", "unknown variant `Long`, expected one of `long`, `short`, `narrow` at line 1 column 6"},
      {"{\"x\":null}", "unknown variant `x`, expected one of `long`, `short`, `narrow` at line 1 column 4"},
      {"{}", "expected value at line 1 column 2"},
      {"{\"long\":1}", "invalid type: integer `1`, expected unit at line 1 column 9"},
      {"{\"long\":null,\"short\":null}", "expected value at line 1 column 12"},
      {"{\"long\":null", "EOF while parsing an object at line 1 column 12"},
      {"{\"long\" null}", "expected `:` at line 1 column 9"},
      {"{1:null}", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
      {"null", "expected value at line 1 column 1"},
      {"5", "expected value at line 1 column 1"},
      {"[\"long\"]", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    Reader r(c.doc);
    // 99 is no valid position, so a success that left index unset would show up in the comparison.
    std::size_t index = 99;
    const bool ok = read_variant(r, names, index) && r.finish_document();
    EXPECT_EQ(ok ? std::to_string(index) : r.error().text(), c.want) << c.doc;
  }
  constexpr std::string_view two[] = {"and", "or"};
  Reader r("\"xor\"");
  std::size_t index = 0;
  EXPECT_FALSE(read_variant(r, two, index));
  EXPECT_EQ(r.error().text(), "unknown variant `xor`, expected `and` or `or` at line 1 column 5");
}

TEST(JsonRecords, MapsLetTheLaterKeyWinAndSequencesKeepOrder) {
  Reader r("{\"b\":[\"1\"],\"a\":[],\"b\":[\"2\",\"3\"]}");
  std::map<std::string, std::vector<std::string>> out;
  MapReader map(r);
  ASSERT_TRUE(map.begin());
  for (std::string key; map.next(key);) {
    std::vector<std::string> list;
    ASSERT_TRUE(read_string_list(r, list));
    // MapReader hands out the key b twice without complaint; it is insert_or_assign that lets the
    // later list replace the earlier one. A plain insert would keep ["1"].
    out.insert_or_assign(key, std::move(list));
  }
  ASSERT_TRUE(map.finish()) << r.error().text();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out["a"].empty());
  EXPECT_EQ(out["b"], (std::vector<std::string>{"2", "3"}));

  struct Case {
    const char* doc;
    std::string want;
  };
  // A value that opens with the wrong bracket is reported at the position before the bracket:
  // column 0 for [], and column 5, the colon, for {"a":{}}. The wrong number is reported on
  // itself, at column 7.
  const Case bad[] = {
      {"[]", "invalid type: sequence, expected a map at line 1 column 0"},
      {"{\"a\":[1]}", "invalid type: integer `1`, expected a string at line 1 column 7"},
      {"{\"a\":{}}", "invalid type: map, expected a sequence at line 1 column 5"},
  };
  for (const Case& c : bad) {
    Reader rb(c.doc);
    MapReader m(rb);
    bool ok = m.begin();
    for (std::string key; ok && m.next(key);) {
      std::vector<std::string> list;
      ok = read_string_list(rb, list);
    }
    ok = ok && m.finish();
    EXPECT_EQ(ok ? "ok" : rb.error().text(), c.want) << c.doc;
  }
}

TEST(JsonRecords, CapturedValuesReplayWithDocumentPositions) {
  const std::string doc = "[1,\n {\"b\":2,\n  \"a\":\"x\"}]";
  Reader r(doc);
  SeqReader seq(r);
  ASSERT_TRUE(seq.begin());
  ASSERT_TRUE(seq.next());
  ASSERT_TRUE(r.skip_value());
  ASSERT_TRUE(seq.next());
  RawValue raw;
  ASSERT_TRUE(r.capture_value(raw));
  // The captured range starts at the brace, without the line break and space before it, and keeps
  // the white space inside.
  EXPECT_EQ(doc.substr(raw.offset, raw.length), "{\"b\":2,\n  \"a\":\"x\"}");
  ASSERT_FALSE(seq.next());
  ASSERT_TRUE(seq.finish());
  ASSERT_TRUE(r.finish_document());

  // The same value read twice: first as something it is not, then properly.
  Reader first = r.replay(raw);
  std::string s;
  EXPECT_FALSE(first.read_string(s));
  EXPECT_EQ(first.error().text(), "invalid type: map, expected a string at line 2 column 1");
  Reader second = r.replay(raw);
  Pair p;
  EXPECT_FALSE(read_pair(second, p, UnknownFields::Refuse));
  EXPECT_EQ(second.error().text(), "invalid type: string \"x\", expected u32 at line 3 column 9");
}

TEST(JsonRecords, CapturedValueKeepsTheRemainingBudget) {
  // The reader allows 127 open levels. The loop below opens 100 of them, so the captured value can
  // use just the 27 that remain.
  const std::string doc = std::string(100, '[') + std::string(27, '[') + std::string(127, ']');
  Reader r(doc);
  for (int i = 0; i < 100; ++i) {
    // Each round opens a new array and asks for its first element, so the flag has to start as
    // true every time.
    bool first = true;
    ASSERT_TRUE(r.enter_array());
    ASSERT_EQ(r.next_element(first), Reader::Step::Item);
  }
  RawValue raw;
  ASSERT_TRUE(r.capture_value(raw)) << r.error().text();
  Reader again = r.replay(raw);
  EXPECT_TRUE(again.skip_value());
  // One bracket more than above. The capture itself must fail at the 128th bracket, so it does not
  // matter that the arrays are never closed.
  const std::string deeper = std::string(100, '[') + std::string(28, '[');
  Reader r2(deeper);
  for (int i = 0; i < 100; ++i) {
    bool first = true;
    ASSERT_TRUE(r2.enter_array());
    ASSERT_EQ(r2.next_element(first), Reader::Step::Item);
  }
  EXPECT_FALSE(r2.capture_value(raw));
  EXPECT_EQ(r2.error().text(), "recursion limit exceeded at line 1 column 128");
}

}  // namespace
}  // namespace velto::json
