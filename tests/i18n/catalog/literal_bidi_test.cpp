#include <gtest/gtest.h>

#include "i18n/catalog/literal_bidi.h"

namespace velto::i18n {
namespace {

TEST(LiteralHasBidiControl, DecodesEscapesBeforeTesting) {
  struct Case {
    const char* raw;
    bool expected;
  };
  const Case cases[] = {
      {"", false},
      {"plain", false},
      {R"(\u200F)", true},
      {R"(\u200e)", true},
      {R"(\U00202E)", true},
      {R"(\U00061c)", true},
      {R"(\\u200F)", false},     // an escaped backslash, then plain text
      {R"(\\u12\u200E)", true},  // same, then a real escape
      {R"(\uD800)", false},      // a surrogate stands for nothing
      {R"(\U110000)", false},    // past U+10FFFF
      {"x\u2067y", true},        // written plainly
      {"\u202F\u200D", false},   // neighbours of the set
      {R"(\u202F)", false},
      {R"(\"\u2066)", true},
      {R"(\{u200E)", false},
      {R"(\u20)", false},  // too few digits: no character
  };
  for (const Case& c : cases) EXPECT_EQ(literal_has_bidi_control(c.raw), c.expected) << c.raw;
}

}  // namespace
}  // namespace velto::i18n
