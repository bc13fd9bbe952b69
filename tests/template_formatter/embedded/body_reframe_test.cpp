// Provider form of a body and the scans that refuse unsafe bodies.
#include <gtest/gtest.h>

#include <string>

#include "template_formatter/embedded/body_reframe.h"

namespace velto::template_formatter {
namespace {

TEST(ReframeEmbeddedBody, DropsOuterBlankLinesAndCommonIndentation) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"  \n\t\n \n", ""},
      {"a = 1;", "a = 1;"},
      {"\n    one();\n\n      two();\n  ", "one();\n\n  two();"},
      {"\r\n  a {\r\n    b: c;\r\n  }\r\n", "a {\n  b: c;\n}"},
      {"\r  x\r  y\r", "x\ny"},
      {"    a\n  \n    b", "a\n  \nb"},    // a short blank line stays as it is
      {"  a\n      \n  b", "a\n    \nb"},  // a long one loses exactly m bytes
      {"\tx\n y", "x\ny"},                 // a tab is one byte of indentation
      {"    a\n      b\n", "a\n  b"},
  };
  for (const auto& c : cases) EXPECT_EQ(reframe_embedded_body(c.in), c.out) << c.in;
}

TEST(ScanEmbeddedBody, JavaScriptRefusesTokensAcrossLineBreaks) {
  struct Case {
    std::string text;
    bool refuse;
  } cases[] = {
      {"var s = 'a\\\nb';", true},        // line continuation in a string
      {"var s = 'a\\nb';", false},        // escaped letter n
      {"var s = \"a\nb\";", true},        // unterminated string at the line end
      {"var t = `a\nb`;", true},          // template literal over two lines
      {"var t = `a${b // c\n}`;", true},  // line comment in a substitution
      {"var t = `a${ {x: 1}.x + f('}') }b`;\nnext();", false},
      {"var t = `a${b}c`;", false},
      {"var t = `${`x`}`;", true},       // a backtick inside a substitution
      {"var t = `a${b", true},           // the text ends in a substitution
      {"x = a / b; y = 'q';", true},     // division, then a quote on its line
      {"x = a / b\ny = 'q';", false},    // the quote is on the next line
      {"f(a) / 2 + '1';", true},         // after `)` a slash divides
      {"return /'/.test(s);", false},    // after return a slash opens a pattern
      {"x = /[/']/g; y = 'a';", false},  // a slash in a class does not close
      {"a.return / 'x'", true},          // a property named return divides
      {"/* one line */ x();", false},
      {"/* two\nlines */ x();", true},
      {"x(); /* open\n", true},
      {"x(); // it's fine\ny();", false},  // a quote in a line comment
      {"s = 'a\xE2\x80\xA8"
       "b';",
       true},  // U+2028 ends a JavaScript line
      {"a++ / 2 + '1'", true},
      {"x = y\n/re'/.source", true},  // a division across lines still looks to its own line end
  };
  for (const auto& c : cases) EXPECT_EQ(scan_embedded_body(c.text, EmbeddedLanguage::JavaScript), c.refuse) << c.text;
}

TEST(ScanEmbeddedBody, CssRefusesStringsEscapesAndCommentsAcrossLines) {
  struct Case {
    std::string text;
    bool refuse;
  } cases[] = {
      {"a {\n  content: 'x\\\ny';\n}", true},
      {"a {\n  content: 'x';\n}\n", false},
      {"/* a\n b */ a {}", true},
      {"/* a */ a {\n  color: red;\n}", false},
      {"a { content: \\\n }", true},
      {"a::after { content: \"\\201C\"; }", false},
      {"a { content: '\xE2\x80\xA8' }", false},  // U+2028 is no CSS line break
      {"a { background: url(x.png) } \\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_embedded_body(c.text, EmbeddedLanguage::Css), c.refuse) << c.text;
}

TEST(ScanEmbeddedBody, MinifiedDivisionChainsStayLinear) {
  std::string text = "x=a";
  for (int i = 0; i < 200000; ++i) text += "/b";
  EXPECT_FALSE(scan_embedded_body(text, EmbeddedLanguage::JavaScript));
  text += "+'s'";
  EXPECT_TRUE(scan_embedded_body(text, EmbeddedLanguage::JavaScript));
}

TEST(StartsWithLanguageSentinel, ByteOrderMarkShebangAndCharset) {
  using L = EmbeddedLanguage;
  EXPECT_TRUE(starts_with_language_sentinel("#!/usr/bin/env node", L::JavaScript));
  EXPECT_FALSE(starts_with_language_sentinel("#!/usr/bin/env node", L::Css));
  EXPECT_TRUE(starts_with_language_sentinel("@ChArSeT \"utf-8\";", L::Css));
  EXPECT_TRUE(starts_with_language_sentinel("@charset", L::Css));
  EXPECT_FALSE(starts_with_language_sentinel("@charse", L::Css));
  EXPECT_FALSE(starts_with_language_sentinel("@charset \"x\";", L::JavaScript));
  EXPECT_FALSE(starts_with_language_sentinel("@charset\x80", L::Css));  // byte 8 inside a character
  EXPECT_TRUE(
      starts_with_language_sentinel("\xEF\xBB\xBF"
                                    "a",
                                    L::JavaScript));
  EXPECT_TRUE(
      starts_with_language_sentinel("\xEF\xBB\xBF"
                                    "a",
                                    L::Css));
  EXPECT_FALSE(starts_with_language_sentinel("", L::Css));
}

}  // namespace
}  // namespace velto::template_formatter
