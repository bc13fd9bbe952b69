// Token narrowing, fragment values, error locating and the checks on pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "template_parser/grammar/run_grammar.h"
#include "template_parser/parser/context.h"
#include "test_support.h"

namespace velto::template_parser {
namespace {

Token token(std::string content, std::uint64_t start, std::uint64_t line, std::uint64_t column) {
  Token t;
  // The size must be read before the content is moved from.
  t.end_index = start + content.size();
  t.content = std::move(content);
  t.start_index = start;
  t.line_col = LineCol{line, column};
  return t;
}

TEST(ParserContext, TokenSubrange) {
  // The second offset counts back from the token's end: the token covers 10 to 15, so 2 and -2
  // leave 12 to 13, and the column moves from 7 to 9.
  Token narrowed = token_subrange(token("{#a#}", 10, 3, 7), 2, -2);
  EXPECT_EQ(narrowed.content, "a");
  EXPECT_EQ(narrowed.start_index, 12u);
  EXPECT_EQ(narrowed.end_index, 13u);
  EXPECT_EQ(narrowed.line_col, (LineCol{3, 9}));

  // Line feeds skipped over restart the column.
  Token multi = token_subrange(token("a\nbc", 0, 1, 5), 3, 0);
  EXPECT_EQ(multi.content, "c");
  EXPECT_EQ(multi.line_col, (LineCol{2, 2}));

  // A range that cannot be cut gives back the token as it was, not an error or a shortened token.
  const Token unchanged[] = {
      token_subrange(token("{##", 0, 1, 1), 2, -2),       // shorter than four bytes
      token_subrange(token("\xC3\xA9x", 0, 1, 1), 1, 0),  // inside a character
      token_subrange(token("abc", 0, 1, 1), -1, 0),       // negative start
      token_subrange(token("abc", 0, 1, 1), 0, 1),        // past the end
  };
  EXPECT_EQ(unchanged[0].content, "{##");
  EXPECT_EQ(unchanged[1].content, "\xC3\xA9x");
  EXPECT_EQ(unchanged[2].content, "abc");
  EXPECT_EQ(unchanged[3].content, "abc");
}

TEST(ParserContext, FragmentValues) {
  struct Case {
    const char* value;
    bool fragment;
    const char* inner;
    std::size_t start;
    std::size_t end;
  };
  // Offsets are bytes within the untrimmed value, so leading space counts: two spaces and '<>'
  // give 4, and the three-byte ideographic space gives 5. Unicode spaces are skipped as ASCII ones
  // are, but other text before '<>' or a closing mark that is not exactly '</>' makes the value no
  // fragment.
  const Case cases[] = {
      {"<></>", true, "", 2, 2},           {"  <>a</>  ", true, "a", 4, 5},
      {"\xC2\xA0<>a</>", true, "a", 4, 5}, {"\xE3\x80\x80<>b</>\n", true, "b", 5, 6},
      {"<>a</ >", false, "", 0, 0},        {"<></", false, "", 0, 0},
      {"a<></>", false, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto split = split_fragment_value(c.value);
    ASSERT_EQ(split.has_value(), c.fragment);
    // Both sides agree that this is no fragment, and there is nothing to compare.
    if (!split) continue;
    EXPECT_EQ(split->inner, c.inner);
    EXPECT_EQ(split->start, c.start);
    EXPECT_EQ(split->end, c.end);
  }
}

TEST(ParserContext, LocatingFailures) {
  // In order, inside the source and on boundaries: a grammar error.
  EXPECT_FALSE(span_error("abcdef", 1, 1, 3, "m").is_value());
  // The second argument is a base added to both ends: 1 + 1 = 2.
  EXPECT_EQ(span_error("abcdef", 1, 1, 3, "m").located.start, 2u);
  // Past the end, reversed or inside a character: a value error.
  EXPECT_TRUE(span_error("abc", 0, 1, 9, "m").is_value());
  EXPECT_TRUE(span_error("abc", 0, 2, 1, "m").is_value());
  EXPECT_TRUE(span_error("\xC3\xA9", 0, 1, 2, "m").is_value());
  // Added to this base, 1 and 2 would wrap round to 0 and 1, which looks like a span inside the
  // text. The sum must be noticed as overflowing and the message kept without a place.
  EXPECT_EQ(span_error("abc", ~0ULL, 1, 2, "m").value_message, "m");
}

TEST(ParserContext, PairExpectations) {
  const std::string text = "<p a>";
  auto result = grammar::run_grammar(Rule::template_, text);
  GrammarRun run(text, std::move(result.value()));
  // template > template_element > html_tag > html_start_tag > [name, sws, attribute]
  PairId tag = run.tree.first_child(run.tree.first_child(run.tree.first_child(run.tree.first_top())));
  PairId name = run.tree.first_child(tag);
  // A match gives an empty result; a mismatch gives the error.
  EXPECT_FALSE(expect_rule(run, name, Rule::html_tag_name));
  auto wrong = expect_rule(run, name, Rule::text);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(test_support::short_message(*wrong), "Expected text, got html_tag_name");
  auto none = expect_rule_one_of(run, name, {Rule::html_attribute_name, Rule::html_meta_attribute_name});
  ASSERT_TRUE(none);
  EXPECT_EQ(test_support::short_message(*none),
            "Expected one of [html_attribute_name, html_meta_attribute_name], got html_tag_name");
  // The error is placed on the pair that was found, the 'p' at byte 1.
  EXPECT_EQ(none->located.start, 1u);
  EXPECT_EQ(none->located.end, 2u);
}

TEST(ParserContext, VariableRecordsReplaceEarlierOnes) {
  ParserContext ctx;
  ctx.variable_spans = std::make_shared<VariableSpans>();
  ctx.store_variables(3, 9, {token("a", 0, 1, 1)});
  ctx.store_variables(3, 9, {token("b", 0, 1, 1), token("c", 0, 1, 1)});
  ASSERT_EQ(ctx.variable_spans->size(), 1u);
  // Two tokens, not three: the second record for the span 3 to 9 took the place of the first
  // instead of adding to it.
  EXPECT_EQ(ctx.variable_spans->at({3, 9}).size(), 2u);
}

TEST(ParserContext, NestedGrammarFailuresPointIntoTheSource) {
  const std::string source = "<div>\n  <p c-a=\"<>{{ x }</>\"></p></div>";
  auto r = parse_template(source);
  ASSERT_FALSE(r.ok());
  ParseDiagnostic d = to_parse_diagnostic(r.error());
  // Inside the fragment the '}' is byte 5, but the fragment's text starts at byte 18 of the
  // source, so the failure must be reported at 23.
  EXPECT_EQ(d.start_index, source.find("}</>"));
  EXPECT_EQ(d.start_line, 2u);
  // The distance from the line feed before it is already a column counted from 1.
  EXPECT_EQ(d.start_column, source.find("}</>") - source.find('\n'));
}

}  // namespace
}  // namespace velto::template_parser

namespace velto::template_parser {
namespace {

// Line and column counted from the start, one character at a time.
LineCol naive_line_col(std::string_view text, std::size_t offset) {
  LineCol at{1, 1};
  // An offset past the end is answered as the end of the text.
  for (std::size_t i = 0; i < std::min(offset, text.size()); ++i) {
    if (text[i] == '\n') {
      at = {at.line + 1, 1};
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Bytes of the form 10xxxxxx continue a character and add no column, so a character of any
      // width counts once.
      ++at.column;
    }
  }
  return at;
}

TEST(LineCursor, AnswersAgreeWithCountingWhateverTheOrderOfQuestions) {
  // Short lines, then long ones where runs of ASCII (whole blocks of it and
  // parts of blocks) meet characters of every width.
  std::string text = "ab\n\ncaf\xC3\xA9 \xE6\x97\xA5\n\n\nx\nlast line \xF0\x9F\x98\x80 end\n";
  const char* const wide[] = {"\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};
  // The runs of ASCII are 0 to 143 bytes long, each followed by a character of two, three or four
  // bytes, with a line feed after every eighth.
  for (int i = 0; i < 24; ++i) {
    text += std::string(static_cast<std::size_t>(i * 11 % 150), static_cast<char>('a' + i % 26));
    text += wide[i % 3];
    if (i % 8 == 7) text += '\n';
  }
  std::vector<std::size_t> forward;
  // Questions are asked at starts of characters, where the simple count is meaningful, and at the
  // end and two offsets past it.
  for (std::size_t i = 0; i <= text.size() + 2; ++i)
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) forward.push_back(i);
  std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
  std::vector<std::size_t> jumps;
  // Steps of seven through the list, wrapping round, so long moves forward are mixed with moves
  // back.
  for (std::size_t i = 0; i < forward.size(); ++i) jumps.push_back(forward[(i * 7) % forward.size()]);
  for (const auto* order : {&forward, &backward, &jumps}) {
    // A fresh cursor for each order, so that no answer can lean on questions asked in another
    // order.
    LineCursor index(text);
    for (std::size_t offset : *order) EXPECT_EQ(index.at(offset), naive_line_col(text, offset)) << offset;
  }
}

}  // namespace
}  // namespace velto::template_parser
