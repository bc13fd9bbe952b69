/*
 * Tests reading and writing a source span as a JSON tuple of text, start and end. Accepted tuples
 * are written out and read back to show that nothing is lost, and rejected ones must give the
 * expected message.
 */
#include <gtest/gtest.h>

#include <string>

#include "i18n/catalog/source_span_json.h"

namespace velto::i18n {
namespace {

TEST(SourceSpanJson, ReadsCheckedDetachedLeaves) {
  struct Case {
    const char* json;
    bool ok;
    const char* error;  // the reader's message, position included
  };
  const Case cases[] = {
      {R"(["abc",5,8])", true, ""},
      {R"(["abc",5,9])", false, "invalid compiled Fluent source range"},
      {R"(["abc",8,5])", false, "invalid compiled Fluent source range"},
      {"[\"\xC3\xA9\",0,2]", true, ""},
      {"[\"\xC3\xA9\",0,1]", false, "invalid compiled Fluent source range"},
      {R"(["\u00e9",3,5])", true, ""},
      {R"(["abc",5])", false, "invalid length 2, expected a tuple of size 3"},
      {R"([])", false, "invalid length 0, expected a tuple of size 3"},
      {R"({"a":1})", false, "invalid type: map, expected a tuple of size 3"},
      {R"(["abc",5,8,9])", false, "trailing characters"},
      {R"(["abc",-1,2])", false, "invalid value"},
  };
  for (const Case& c : cases) {
    json::Reader reader(c.json);
    fluent::SourceSpanText span;
    const bool ok = read_source_span(reader, span);
    EXPECT_EQ(ok, c.ok) << c.json;
    if (!ok) {
      // A partial match is enough, so the cases need not give the full text.
      EXPECT_NE(reader.error().text().find(c.error), std::string::npos) << c.json << " -> " << reader.error().text();
      continue;
    }
    EXPECT_EQ(span.source_offset(), span.start()) << c.json;
    json::Writer writer;
    write_source_span(writer, span);
    json::Reader again(writer.text());
    fluent::SourceSpanText copy;
    ASSERT_TRUE(read_source_span(again, copy));
    EXPECT_EQ(copy, span);
    // Start and end are compared separately, so the check does not depend on what span equality
    // covers.
    EXPECT_EQ(copy.start(), span.start());
    EXPECT_EQ(copy.end(), span.end());
  }
  // The loop shows only that reading and writing agree; these fixed values also catch a mistake
  // made the same way in both.
  json::Reader reader(R"(["abc",5,8])");
  fluent::SourceSpanText span;
  ASSERT_TRUE(read_source_span(reader, span));
  EXPECT_EQ(span.text(), "abc");
  EXPECT_EQ(span.start(), 5u);
  EXPECT_EQ(span.end(), 8u);
  EXPECT_EQ(span.source_offset(), 5u);
}

}  // namespace
}  // namespace velto::i18n
