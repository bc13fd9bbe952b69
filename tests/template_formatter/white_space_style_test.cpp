// A style attribute read as a browser reads it, for whether it shows white
// space as written.
#include <gtest/gtest.h>

#include "template_formatter/white_space_style.h"

namespace velto::template_formatter {
namespace {

TEST(WhiteSpaceStyle, ReadAsABrowserReadsTheAttribute) {
  const std::pair<const char*, bool> styles[] = {
      // Character references are decoded before CSS reads the value.
      {"white-space:&#32;pre", true},
      {"white-space&#58; pre", true},
      {"white-space&#x3A;&#x09;pre-wrap", true},
      {"white-space&colon; pre", true},
      {"white&#45space: pre", true},
      {"color: red&semi; white-space: pre", true},
      {"white-space: pre&#59; white-space: normal", false},
      {"white-space: normal&semi; white-space: pre", true},
      {"white-space: normal&semi white-space: pre", false},  // no reference without its semicolon
      {"white-space:&#0;pre", false},
      {"white-space: &nbsp;pre", false},
      {"white-space: pre; color: red&unknownname;white-space: normal", true},
      {"white-space: pre; color: &eacute;white-space: normal", true},
      // Comments are no part of a declaration.
      {"white-space:pre/**/", true},
      {"WHITE-SPACE: /* x */ pre-wrap", true},
      {"white-space: /* ; */ pre", true},
      {"/* white-space: pre */", false},
      {"white-space: pre /* unclosed", true},
      {"white-space: normal; /* white-space: pre; */", false},
      // The CSS Text 4 longhand, and the shorthand's forms.
      {"white-space-collapse: preserve", true},
      {"white-space-collapse: preserve-breaks", true},
      {"white-space-collapse: break-spaces", true},
      {"white-space-collapse: preserve-spaces", true},
      {"white-space-collapse: collapse", false},
      {"white-space-collapse: pre", false},
      {"white-space: preserve nowrap", true},
      {"white-space: nowrap preserve-breaks", true},
      {"white-space: wrap break-spaces discard-after", true},
      {"white-space: collapse nowrap", false},
      {"white-space: preserve preserve", false},
      {"white-space: wrap nowrap preserve", false},
      {"white-space: normal preserve", false},
      {"white-space: preserve-breaks; white-space-collapse: collapse", false},
      {"white-space-collapse: preserve; white-space: normal", false},
      // The last valid declaration counts, an important one over the others.
      {"white-space: pre; white-space: normal", false},
      {"white-space: pre; white-space: bogus", true},
      {"white-space: pre; white-space: pre wrap", true},
      {"white-space: pre !important; white-space: normal", true},
      {"white-space: pre ! IMPORTANT; white-space: normal", true},
      {"white-space: normal !important; white-space: pre", false},
      {"white-space: pre; white-space: inherit", false},
      {"white-space: pre; white-space: revert-layer", false},
      {"white-space: pre !important !important", false},
      // Names and escapes as CSS reads them.
      {"White-Space: PRE", true},
      {"white-sp\\61 ce: pre", true},
      {"white-space: p\\re", true},
      {"white-space: \\70 re-line", true},
      {"--white-space: pre", false},
      {"white-space : pre", true},
      {"white space: pre", false},
      // Strings, blocks and URLs hold their semicolons.
      {"content: \"a;white-space: pre\"", false},
      {"content: 'a;b'; white-space: pre", true},
      {"background: url(a;b); white-space: pre", true},
      {"background: url(a;white-space:pre)", false},
      {"x: f(a; white-space: pre)", false},
      {"x: [;white-space: pre]", false},
      {"x: \"bad\nwhite-space: pre", false},
      {"x: \"bad\n;white-space: pre", true},
      // A rule's block ends it.
      {"a {} white-space: pre", true},
      {"white-space: pre {}", false},
      {"@media x { white-space: normal } white-space: pre", true},
      // A value a function gives cannot be seen: kept.
      {"white-space: var(--ws)", true},
      {"white-space-collapse: var(--ws, collapse)", true},
      {"white-space: 2", false},
      {"white-space: \"pre\"", false},
  };
  for (const auto& [style, shown] : styles) EXPECT_EQ(style_preserves_white_space(style), shown) << style;
}

}  // namespace
}  // namespace velto::template_formatter
