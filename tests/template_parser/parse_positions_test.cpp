// Every token of a parsed tree is the slice of the source it claims to be,
// with the line and column of its start; and no input, however broken, ends
// in anything but a tree or an error.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_support.h"

namespace velto::template_parser {
namespace {

// Checks every token of `t` against `source`; the one token that is not a
// slice is the name "default" of an unnamed slot, placed at its start tag.
std::size_t expect_tokens_are_slices(const std::string& source, const Template& t) {
  std::size_t count = 0;
  test_support::for_each_token(t, [&](const Token& tok) {
    ++count;
    ASSERT_LE(tok.start_index, tok.end_index);
    ASSERT_LE(tok.end_index, source.size());
    const std::string slice = source.substr(tok.start_index, tok.end_index - tok.start_index);
    if (tok.content == "default" && slice.rfind("<c-slot", 0) == 0) return;
    EXPECT_EQ(tok.content, slice);
    EXPECT_EQ(tok.line_col, line_col_of(source, tok.start_index)) << tok.content;
  });
  return count;
}

TEST(TokenPositions, CorpusTokensAreSourceSlices) {
  const std::string corpus[] = {
      "<!DOCTYPE html>\n<html>\n<head><title>{{ page.title }}</title>\n"
      "<style>a { color: red } {# c #}</style></head>\n"
      "<body class=\"{{ theme }}\">\r\n\t<!-- x -->{{ user.name }} \xC3\xA9\xE2\x82\xAC\n"
      "<img src=\"{{ src }}\" alt=a><br/></body></html>\n",
      "<header><c-slot name=\"header\" required>H</c-slot><c-slot></c-slot></header>\n"
      "<c-card c-title=\"<>Title: {{ title }}\n   {{ sub }}</>\" c-foot=\"<b>{{ f }}</b>\">\n"
      "  <c-fill name=\"row\" data=\"{ item,\n index as i, **rest }\"><td c-bind=\"rest\">{{ i }}</td></c-fill>\n"
      "</c-card>",
      "<ul>\n  <c-for each=\"(k, v) in pairs if v > t\">\n    <li #c-key=\"k\">{{ k # key\n }}</li>\n  </c-for>\n"
      "  <c-if cond=\"n > 1\">many</c-if><c-else>zero</c-else>\n"
      "  <tr c-for=\"row in rows\" c-if=\"show_rows\"><td>{{ row.cells[0] }}</td></tr>\n"
      "  <p>\xE6\x97\xA5\xE6\x9C\xAC {{ \xE5\x90\x8D\xE5\x89\x8D }}</p><c-raw>{{ raw }}</c-raw>\n</ul>",
  };
  for (const auto& source : corpus) {
    SCOPED_TRACE(source);
    auto r = parse_template(source);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_GT(expect_tokens_are_slices(source, r.value()), 30u);
  }
}

// Random texts from a template-heavy alphabet: each parse gives a tree whose
// tokens are slices, or an error whose span lies inside the source.
TEST(TokenPositions, RandomTextGivesATreeOrAnError) {
  const std::vector<std::string> pieces = {"<",        ">",
                                           "/",        "!",
                                           "?",        "{",
                                           "}",        "#",
                                           "\"",       "'",
                                           "=",        " ",
                                           "\n",       "\r",
                                           "\t",       "a",
                                           "b",        "c-",
                                           "div",      "{{",
                                           "}}",       "{#",
                                           "#}",       "<>",
                                           "</>",      "c-if",
                                           "c-for",    "each",
                                           "data",     "c-fill",
                                           "c-slot",   "script",
                                           "\xC3\xA9", "\xF0\x9F\x98\x80",
                                           "<!--",     "-->",
                                           "c-raw",    "#c-key",
                                           " in ",     "**",
                                           ",",        "as"};
  std::mt19937 rng(20261216);
  std::size_t trees = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int n = static_cast<int>(rng() % 24);
    for (int k = 0; k < n; ++k) text += pieces[rng() % pieces.size()];
    auto r = parse_template(text);
    if (r.ok()) {
      ++trees;
      expect_tokens_are_slices(text, r.value());
    } else {
      ParseDiagnostic d = to_parse_diagnostic(r.error());
      if (d.start_index) {
        EXPECT_LE(*d.start_index, *d.end_index) << text;
        EXPECT_LE(*d.end_index, text.size()) << text;
      }
    }
    if (HasFailure()) {
      ADD_FAILURE() << "input: " << text;
      return;
    }
  }
  EXPECT_GT(trees, 1000u);
}

}  // namespace
}  // namespace velto::template_parser
