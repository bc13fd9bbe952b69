// The compact writer: escaping, commas, and round trips through the reader.
#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"
#include "json/writer.h"

namespace velto::json {
namespace {

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\0\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
      {"/\x7f", "\"/\x7f\""},
      {"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.want);
    Reader r(out);
    std::string back;
    ASSERT_TRUE(r.read_string(back));
    EXPECT_EQ(back, c.text);
  }
}

TEST(JsonWriter, PlacesCommasAndWritesNoWhiteSpace) {
  Writer w;
  w.begin_object();
  w.key("n");
  w.u64(18446744073709551615ULL);
  w.key("i");
  w.i64(-9223372036854775807LL - 1);
  w.key("list");
  w.begin_array();
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.null();
  w.boolean(true);
  w.boolean(false);
  w.raw("{\"r\":1}");
  w.end_array();
  w.key("s");
  w.string("x");
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\"n\":18446744073709551615,\"i\":-9223372036854775808,\"list\":[{},[],null,true,false,{\"r\":1}],"
            "\"s\":\"x\"}");
  Reader r(w.text());
  EXPECT_TRUE(r.skip_value() && r.finish_document());
}

TEST(JsonWriter, ContinuesAnExistingText) {
  Writer w(std::string("prefix:"));
  w.begin_array();
  w.u64(0);
  w.u64(1);
  w.end_array();
  EXPECT_EQ(w.take(), "prefix:[0,1]");
}

}  // namespace
}  // namespace velto::json
