/*
 * Checks that the void and raw text lookups match whole names in any ASCII case, and that
 * ascii::iequals folds letters and nothing else. No name is expected to be in both groups.
 */
#include "markup/html_names.h"
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::markup {
namespace {

TEST(HtmlNames, VoidAndRawTextLookupsFoldAsciiCaseOnly) {
  using namespace std::string_literals;
  // Names are std::string so that the `s` literals keep their NUL bytes: a plain "br\0" would
  // arrive as "br" and be void. In "b\xD2" the last byte is `R` (0x52) with the high bit set, so
  // it must not be taken for br.
  const struct {
    std::string name;
    bool is_void;
    bool is_raw_text;
  } cases[] = {
      {"br", true, false},     {"BR", true, false},           {"Img", true, false},      {"wbr", true, false},
      {"source", true, false}, {"AREA", true, false},         {"input", true, false},    {"track", true, false},
      {"meta", true, false},   {"div", false, false},         {"p", false, false},       {"", false, false},
      {"b", false, false},     {"brr", false, false},         {"sourc", false, false},   {"\0br"s, false, false},
      {"b\0r"s, false, false}, {"br\0"s, false, false},       {"br ", false, false},     {"\xC3\xA9", false, false},
      {"script", false, true}, {"SCRIPT", false, true},       {"Style", false, true},    {"textarea", false, true},
      {"title", false, true},  {"\0\0script"s, false, false}, {"scripts", false, false}, {"titl", false, false},
      {"b\xD2", false, false}, {"bR", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_void_element(c.name), c.is_void) << c.name;
    EXPECT_EQ(is_raw_text_element(c.name), c.is_raw_text) << c.name;
  }
}

TEST(HtmlNames, AsciiCaseFoldingLeavesOtherBytesAlone) {
  EXPECT_TRUE(ascii::iequals("TeMpLaTe", "template"));
  EXPECT_FALSE(ascii::iequals("templat", "template"));
  EXPECT_FALSE(ascii::iequals("@", "`"));  // 0x40 and 0x60 differ by the case bit
  // The second bytes, 0x89 and 0xA9, also differ only by 0x20, but they are not ASCII letters.
  EXPECT_FALSE(ascii::iequals("\xC3\x89", "\xC3\xA9"));
}

}  // namespace
}  // namespace velto::markup
