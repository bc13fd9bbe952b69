// Reading and writing the format registry: the normalised text and the
// exact refusals.
#include <gtest/gtest.h>

#include <string>

#include "i18n/registry/registry_json.h"

namespace velto::i18n {
namespace {

// The nine kinds in the order the writer uses, without spaces. with_kind edits this text to build
// the expected results, so a new or moved kind has to be changed here first.
constexpr const char* kEmptyText =
    "{\"number\":{},\"percent\":{},\"currency\":{},\"date\":{},\"time\":{},\"datetime\":{},\"relative_time\":{},"
    "\"list\":{},\"unit\":{}}";

// The registry rewritten, or the reading error with its position.
std::string rewrite(std::string_view doc) {
  json::Reader r(doc);
  FormatRegistrySpec registry;
  // A failure in either step is reported through the same reader, so one string carries either the
  // rewritten registry or the error, and the tests can compare both in the same way.
  if (!read_format_registry(r, registry) || !r.finish_document()) return r.error().text();
  return write_format_registry_json(registry);
}

// The registry text with one kind's map replaced.
std::string with_kind(std::string_view kind, std::string_view map) {
  // The key includes both quotes and the colon. Thus "time" is not found inside "datetime" or
  // "relative_time", where no quote stands directly before it.
  std::string key(1, '"');
  key.append(kind).append("\":");
  std::string text = kEmptyText;
  // The position just after the colon, where the two characters of the empty map begin. The kind
  // must be one of the nine in kEmptyText for this to hold.
  const std::size_t at = text.find(key) + key.size();
  text.erase(at, 2);  // the empty map
  text.insert(at, map);
  return text;
}

// The registry may be an object or an array with its kinds by position. Kinds left out become
// empty maps, and a short array is accepted, unlike the arrays for profiles with required fields,
// which the refusal cases below reject with "invalid length".
TEST(FormatRegistryJson, EmptyRegistryInBothFormsWritesTheNineKinds) {
  EXPECT_EQ(std::string(kEmptyText).size(), 113u);
  EXPECT_EQ(rewrite("{}"), kEmptyText);
  EXPECT_EQ(rewrite("[]"), kEmptyText);
  EXPECT_EQ(rewrite(" [ {} , {} ] "), kEmptyText);
  EXPECT_EQ(rewrite(kEmptyText), kEmptyText);
}

// Input may be sparse, in another order or in array form, but the output has one form: fields in a
// fixed order with the defaults filled in. A number profile without input gets the notation
// decimal; a date profile without input gets null, as does a missing two_digit_year_start.
TEST(FormatRegistryJson, ProfilesAreWrittenWithEveryFieldAndDefaults) {
  struct Case {
    const char* doc;
    const char* kind;
    const char* map;
  };
  const Case cases[] = {
      {"{\"number\":{\"n\":{}}}", "number", "{\"n\":{\"input\":{\"notation\":\"decimal\"}}}"},
      {"{\"number\":{\"n\":{\"input\":{}}}}", "number", "{\"n\":{\"input\":{\"notation\":\"decimal\"}}}"},
      {"{\"number\":{\"n\":[[\"decimal_or_scientific\"]]}}", "number",
       "{\"n\":{\"input\":{\"notation\":\"decimal_or_scientific\"}}}"},
      {"{\"percent\":{\"p\":{\"input\":{\"affix\":\"omit\"}}}}", "percent", "{\"p\":{\"input\":{\"affix\":\"omit\"}}}"},
      {"{\"currency\":{\"c\":{},\"d\":[]}}", "currency", "{\"c\":{},\"d\":{}}"},
      {"{\"date\":{\"d\":{\"length\":\"short\"}}}", "date", "{\"d\":{\"length\":\"short\",\"input\":null}}"},
      {"{\"date\":{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\"}}}}", "date",
       "{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":null}}}"},
      {"{\"date\":{\"d\":{\"input\":{\"two_digit_year_start\":1950,\"mode\":\"segments\"},\"length\":\"long\"}}}",
       "date", "{\"d\":{\"length\":\"long\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":1950}}}"},
      {"{\"date\":{\"d\":[\"medium\",[\"strict_text\",-5]]}}", "date",
       "{\"d\":{\"length\":\"medium\",\"input\":{\"mode\":\"strict_text\",\"two_digit_year_start\":-5}}}"},
      {"{\"date\":{\"d\":{\"length\":\"short\",\"input\":null}}}", "date",
       "{\"d\":{\"length\":\"short\",\"input\":null}}"},
      {"{\"date\":{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":null}}}}",
       "date", "{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":null}}}"},
      {"{\"time\":{\"t\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\"}}}}", "time",
       "{\"t\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\"}}}"},
      {"{\"datetime\":{\"x\":{\"length\":\"medium\",\"time_zone_name\":\"short\",\"input\":{\"mode\":"
       "\"strict_text\"}}}}",
       "datetime",
       "{\"x\":{\"length\":\"medium\",\"time_zone_name\":\"short\",\"input\":{\"mode\":\"strict_text\","
       "\"two_digit_year_start\":null}}}"},
      {"{\"relative_time\":{\"r\":{\"unit\":\"day\"}}}", "relative_time", "{\"r\":{\"unit\":\"day\"}}"},
      {"{\"list\":{\"l\":[\"or\",\"short\"]}}", "list", "{\"l\":{\"kind\":\"or\",\"length\":\"short\"}}"},
      {"{\"unit\":{\"u\":{\"width\":{\"long\":null}}}}", "unit", "{\"u\":{\"width\":\"long\"}}"},
      {"{\"unit\":{\"a\":{\"width\":\"short\"},\"a\":{\"width\":\"narrow\"}}}", "unit",
       "{\"a\":{\"width\":\"narrow\"}}"},
      {"{\"unit\":{\"b\":[\"long\"],\"c\":[\"long\"],\"a\":[\"long\"],\"c\":[\"narrow\"],\"b\":[\"short\"]}}", "unit",
       "{\"a\":{\"width\":\"long\"},\"b\":{\"width\":\"short\"},\"c\":{\"width\":\"narrow\"}}"},
      {"{\"unit\":{\"a\":{\"width\":\"short\"},\"_x\":{\"width\":\"short\"},\"B\":{\"width\":\"short\"},\"1\":{"
       "\"width\":\"short\"},\"-1\":{\"width\":\"short\"}}}",
       "unit",
       "{\"-1\":{\"width\":\"short\"},\"1\":{\"width\":\"short\"},\"B\":{\"width\":\"short\"},\"_x\":{\"width\":"
       "\"short\"},\"a\":{\"width\":\"short\"}}"},
      {"{\"unit\":{\"q\\\"\\u0001\\u00e9\":{\"width\":\"short\"}}}", "unit",
       "{\"q\\\"\\u0001\xc3\xa9\":{\"width\":\"short\"}}"},
      {"{\"unit\":{\"a\":{\"width\":\"short\"},\"ab\":{\"width\":\"short\"},\"\xc3\xa9\":{\"width\":\"short\"}}}",
       "unit", "{\"a\":{\"width\":\"short\"},\"ab\":{\"width\":\"short\"},\"\xc3\xa9\":{\"width\":\"short\"}}"},
  };
  // A case gives the map of one kind, and with_kind adds the other eight as empty maps. This also
  // proves that reading one kind leaves the others alone.
  for (const Case& c : cases) EXPECT_EQ(rewrite(c.doc), with_kind(c.kind, c.map)) << c.doc;
}

// The whole message is compared, so wording and column are both fixed. Where the column points
// depends on the error: an unknown or duplicate field is reported at the closing quote of its
// name, a missing field at the closing brace of its object, and "expected value" at the first
// character of the value. In {"percent":{"p":{}}} the inner closing brace is character 18.
TEST(FormatRegistryJson, MalformedRegistriesAreRefusedWithTheReaderMessage) {
  struct Case {
    const char* doc;
    std::string want;
  };
  // Null is not the same as leaving a field out: a number profile may lack its input but refuses
  // null, while a date profile accepts both. Names are case-sensitive, so "Number" and "Long" are
  // unknown. 2147483648 is one more than an i32 can hold. In the array of ten objects the first
  // nine fill the kinds, and the tenth, which starts at column 29, is trailing.
  const Case cases[] = {
      {"{\"number\":{\"n\":{\"input\":null}}}",
       "invalid type: null, expected struct NumberInputProfile at line 1 column 28"},
      {"{\"percent\":{\"p\":{}}}", "missing field `input` at line 1 column 18"},
      {"{\"percent\":{\"p\":{\"input\":{}}}}", "missing field `affix` at line 1 column 27"},
      {"{\"time\":{\"t\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":1950}}}}",
       "unknown field `two_digit_year_start`, expected `mode` at line 1 column 80"},
      {"{\"datetime\":{\"x\":{\"length\":\"long\"}}}", "missing field `time_zone_name` at line 1 column 34"},
      {"{\"currency\":{\"c\":{\"style\":\"x\"}}}", "unknown field `style`, there are no fields at line 1 column 25"},
      {"{\"currency\":{\"c\":[1]}}", "trailing characters at line 1 column 19"},
      {"{\"date\":{},\"date\":{}}", "duplicate field `date` at line 1 column 17"},
      {"{\"numbers\":{}}",
       "unknown field `numbers`, expected one of `number`, `percent`, `currency`, `date`, `time`, `datetime`, "
       "`relative_time`, `list`, `unit` at line 1 column 10"},
      {"{\"unit\":{\"u\":{\"width\":\"Long\"}}}",
       "unknown variant `Long`, expected one of `long`, `short`, `narrow` at line 1 column 28"},
      {"{\"unit\":{\"u\":{\"width\":null}}}", "expected value at line 1 column 23"},
      {"{\"unit\":{\"u\":{\"width\":3}}}", "expected value at line 1 column 23"},
      {"{\"list\":{\"l\":{\"kind\":\"and\",\"length\":\"Wide\"}}}",
       "unknown variant `Wide`, expected one of `wide`, `short`, `narrow` at line 1 column 42"},
      {"{\"list\":{\"l\":{\"kind\":\"xor\",\"length\":\"wide\"}}}",
       "unknown variant `xor`, expected `and` or `or` at line 1 column 26"},
      {"{\"list\":{\"l\":[\"or\"]}}",
       "invalid length 1, expected struct ListProfile with 2 elements at line 1 column 19"},
      {"{\"list\":{\"l\":[\"or\",\"wide\",1]}}", "trailing characters at line 1 column 27"},
      {"{\"percent\":{\"p\":[]}}",
       "invalid length 0, expected struct PercentProfile with 1 element at line 1 column 18"},
      {"{\"date\":{\"d\":[]}}", "invalid length 0, expected struct DateProfile with 2 elements at line 1 column 15"},
      {"{\"date\":{\"d\":[\"short\",[]]}}",
       "invalid length 0, expected struct DateInputProfile with 2 elements at line 1 column 24"},
      {"{\"datetime\":{\"d\":[\"short\"]}}",
       "invalid length 1, expected struct DateTimeProfile with 3 elements at line 1 column 26"},
      {"{\"relative_time\":{\"r\":{\"unit\":\"week\"}}}", "unknown variant `week`, expected `day` at line 1 column 36"},
      {"{\"date\":{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":2147483648}}}}",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 91"},
      {"{\"date\":{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":1.5}}}}",
       "invalid type: floating point `1.5`, expected i32 at line 1 column 84"},
      {"{\"date\":{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":\"5\"}}}}",
       "invalid type: string \"5\", expected i32 at line 1 column 84"},
      {"{\"date\":[]}", "invalid type: sequence, expected a map at line 1 column 8"},
      {"{\"date\":{\"d\":\"short\"}}",
       "invalid type: string \"short\", expected struct DateProfile at line 1 column 20"},
      {"null", "invalid type: null, expected struct FormatRegistrySpec at line 1 column 4"},
      {"[{},{},{},{},{},{},{},{},{},{}]", "trailing characters at line 1 column 29"},
      {"{\"Number\":{}}",
       "unknown field `Number`, expected one of `number`, `percent`, `currency`, `date`, `time`, `datetime`, "
       "`relative_time`, `list`, `unit` at line 1 column 9"},
      {"{\"number\":{\"n\":{}}", "EOF while parsing an object at line 1 column 18"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite(c.doc), c.want) << c.doc;
}

// Reading only requires the year to fit an i32, so zero, negative years and both ends of the i32
// range come back unchanged.
TEST(FormatRegistryJson, YearStartsOutsideTheWindowAreStillRead) {
  for (const char* year : {"0", "-5", "9901", "-2147483648", "2147483647"}) {
    const std::string doc =
        std::string(
            "{\"date\":{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":") +
        year + "}}}}";
    const std::string out = rewrite(doc);
    // The colon before and the brace after the number make sure that the whole value is matched
    // and not a part of a longer one.
    EXPECT_NE(out.find(std::string("\"two_digit_year_start\":") + year + "}"), std::string::npos) << out;
  }
}

TEST(FormatRegistryJson, WrittenRegistryReadsBackEqual) {
  // This text is already in the writer's form, with all nine kinds and the fields in output order
  // and no spaces. That is why the written text can be compared with it directly.
  const char* doc =
      "{\"number\":{\"n\":{\"input\":{\"notation\":\"decimal_or_scientific\"}}},\"percent\":{\"p\":{\"input\":{"
      "\"affix\":\"omit\"}}},\"currency\":{\"c\":{}},\"date\":{\"d\":{\"length\":\"long\",\"input\":{\"mode\":"
      "\"segments\",\"two_digit_year_start\":1950}}},\"time\":{\"t\":{\"length\":\"medium\",\"input\":null}},"
      "\"datetime\":{\"x\":{\"length\":\"short\",\"time_zone_name\":\"long\",\"input\":{\"mode\":\"strict_text\","
      "\"two_digit_year_start\":null}}},\"relative_time\":{\"r\":{\"unit\":\"day\"}},\"list\":{\"l\":{\"kind\":"
      "\"or\",\"length\":\"narrow\"}},\"unit\":{\"u\":{\"width\":\"narrow\"}}}";
  // Reads by hand instead of calling rewrite, because the registry objects themselves are needed
  // for the comparisons below.
  json::Reader r(doc);
  FormatRegistrySpec first;
  ASSERT_TRUE(read_format_registry(r, first)) << r.error().text();
  const std::string text = write_format_registry_json(first);
  EXPECT_EQ(text, doc);
  json::Reader again(text);
  FormatRegistrySpec second;
  ASSERT_TRUE(read_format_registry(again, second));
  // Equal texts alone would not show a field that the writer leaves out; a copy read back from the
  // text has to equal the first registry as well.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.clone(), first);
}

// The caller writes no comma between the two calls. The first field in the object gets none, and
// the second one puts it before itself, so these functions can be used at any place in an object.
TEST(FormatRegistryJson, AffixAndNotationFieldsPlaceTheirOwnComma) {
  json::Writer w;
  w.begin_object();
  serialize_affix_field(w, PercentAffix::Required);
  serialize_notation_field(w, NumberNotation::DecimalOrScientific);
  w.end_object();
  EXPECT_EQ(w.text(), "{\"affix\":\"required\",\"notation\":\"decimal_or_scientific\"}");
}

}  // namespace
}  // namespace velto::i18n
