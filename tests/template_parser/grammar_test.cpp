// What the template grammar leaves for each input: its pairs with their
// spans, or the farthest failure. Each table covers one group of rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pyast/tokenizer.h"
#include "test_support.h"

namespace velto::template_parser {
namespace {

using grammar::Rule;
using grammar::run_grammar;

// Pins down what the template grammar yields for an input, as exact text. A table goes through
// check_all, which runs the grammar from a given entry rule and compares the printed result with
// the expected string. The later tests build inputs too deep or too long for a table, or run the
// streaming form, which hands over top-level elements through a callback, and hold it against the
// whole run of the same text. Offsets count bytes and spans are half-open, so a letter of two
// bytes moves everything after it by two.
struct Case {
  // Taken as a C string, so it ends at the first NUL byte; an input holding one cannot be written
  // as a row here.
  const char* input;
  // Either the pair tree, each pair as rule(start..end) with its children in brackets, or
  // "error@offset: expected ..." for a failure. The whole string must match, so a renamed rule or
  // an added pair changes every row that shows it.
  const char* pairs;
};

// The entry rule is a parameter because fill data patterns are a grammar of their own, run without
// a template around them.
void check_all(Rule entry, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // All rows fail at the same source line, so the trace is what tells which input was at fault.
    // EXPECT_EQ lets the remaining rows run.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(test_support::describe(run_grammar(entry, c.input)), c.pairs);
  }
}

// Markup comments, directives, processing instructions, c-raw blocks and
// text containers.
TEST(TemplateGrammar, DocumentRules) {
  // A comment needs its closing mark; without one, the same opening is read as a directive up to
  // the first ">", as in the fourth row, where the directive covers 0 to 8 and " b" is text. The
  // tag name c-raw is matched in lower case only, while script matches in any case. An expression
  // left open inside a script swallows the end tag as expression characters, so the failure stands
  // at 21, the end of the input, and not at the braces.
  check_all(
      Rule::template_,
      {
          {"", "template(0..0)[EOI(0..0)]"},
          {"<!---->",
           "template(0..7)[template_element(0..7)[html_comment(0..7)[html_comment_content(4..4)]] EOI(7..7)]"},
          {"<!--> x -->",
           "template(0..11)[template_element(0..11)[html_comment(0..11)[html_comment_content(4..8)]] EOI(11..11)]"},
          {"<!-- a > b",
           "template(0..10)[template_element(0..8)[html_directive(0..8)] template_element(8..10)[text(8..10)] EOI(10..10)]"},
          {"<?xml version=\"1.0\"?>",
           "template(0..21)[template_element(0..21)[html_processing_instruction(0..21)] EOI(21..21)]"},
          {"<?a>b?>",
           "template(0..7)[template_element(0..4)[html_processing_instruction(0..4)] template_element(4..7)[text(4..7)] EOI(7..7)]"},
          {"<c-raw>{{ x }}{# y #}</c-raw>",
           "template(0..29)[template_element(0..29)[html_raw(0..29)[html_raw_start_tag(0..7)[html_raw_tag_name(1..6)] html_raw_content(7..21) html_raw_end_tag(21..29)[html_raw_tag_name(23..28)]]] EOI(29..29)]"},
          {"<c-raw></c-raw>",
           "template(0..15)[template_element(0..15)[html_raw(0..15)[html_raw_start_tag(0..7)[html_raw_tag_name(1..6)] html_raw_content(7..7) html_raw_end_tag(7..15)[html_raw_tag_name(9..14)]]] EOI(15..15)]"},
          {"<C-RAW>a</C-RAW>",
           "template(0..16)[template_element(0..7)[html_tag(0..7)[html_start_tag(0..7)[html_tag_name(1..6)]]] template_element(7..8)[text(7..8)] template_element(8..16)[html_tag(8..16)[html_end_tag(8..16)[html_tag_name(10..15)]]] EOI(16..16)]"},
          {"<c-raw>a</c-raw >b</c-raw>",
           "template(0..26)[template_element(0..17)[html_raw(0..17)[html_raw_start_tag(0..7)[html_raw_tag_name(1..6)] html_raw_content(7..8) html_raw_end_tag(8..17)[html_raw_tag_name(10..15) spacing(15..16)]]] template_element(17..18)[text(17..18)] template_element(18..26)[html_tag(18..26)[html_end_tag(18..26)[html_tag_name(20..25)]]] EOI(26..26)]"},
          {"<SCRIPT>x</Script >",
           "template(0..19)[template_element(0..19)[html_text_container(0..19)[html_script(0..19)[html_script_start_tag(0..8)[html_script_tag_name(1..7)] html_script_content(8..9)[html_script_text(8..9)] html_script_end_tag(9..19)[html_script_tag_name(11..17) spacing(17..18)]]]] EOI(19..19)]"},
          {"<script>if (a) { x = {{ v }}; }</script>",
           "template(0..40)[template_element(0..40)[html_text_container(0..40)[html_script(0..40)[html_script_start_tag(0..8)[html_script_tag_name(1..7)] html_script_content(8..31)[html_script_text(8..21) template_expression(21..28)[python_expr(24..26)[python_other_char(24..25) python_other_char(25..26)]] html_script_text(28..31)] html_script_end_tag(31..40)[html_script_tag_name(33..39)]]]] EOI(40..40)]"},
          {"<script></script>",
           "template(0..17)[template_element(0..17)[html_text_container(0..17)[html_script(0..17)[html_script_start_tag(0..8)[html_script_tag_name(1..7)] html_script_content(8..8) html_script_end_tag(8..17)[html_script_tag_name(10..16)]]]] EOI(17..17)]"},
          {"<script {# note #}>x</script>",
           "template(0..29)[template_element(0..29)[html_text_container(0..29)[html_script(0..29)[html_script_start_tag(0..19)[html_script_tag_name(1..7) spacing(7..8) spacing(8..18)[template_comment(8..18)]] html_script_content(19..20)[html_script_text(19..20)] html_script_end_tag(20..29)[html_script_tag_name(22..28)]]]] EOI(29..29)]"},
          {"<script{# note #}>x</script>", "template(0..28)[template_element(0..28)[html_text_container(0..28)[html_script(0..28)[html_script_start_tag(0..18)[html_script_tag_name(1..7) spacing(7..17)[template_comment(7..17)]] html_script_content(18..19)[html_script_text(18..19)] html_script_end_tag(19..28)[html_script_tag_name(21..27)]]]] EOI(28..28)]"},
          {"<script src=\"a.js\" />",
           "template(0..21)[template_element(0..21)[html_tag(0..21)[html_self_closing_tag(0..21)[html_tag_name(1..7) spacing_with_whitespace(7..8) html_attribute(8..18)[html_attribute_name(8..11) html_attribute_value(11..18)[double_quoted_value(12..18)]] spacing(18..19)]]] EOI(21..21)]"},
          {"<script>a</script foo>",
           "template(0..22)[template_element(0..22)[html_text_container(0..22)[html_script(0..22)[html_script_start_tag(0..8)[html_script_tag_name(1..7)] html_script_content(8..9)[html_script_text(8..9)] html_script_end_tag(9..22)[html_script_tag_name(11..17) spacing_with_whitespace(17..18) html_attribute(18..21)[html_attribute_name(18..21)]]]]] EOI(22..22)]"},
          {"<script>{{ x</script>",
           "error@21: expected python_comment, python_str_triple_double, python_str_triple_single, python_str_double, python_str_single, or python_other_char"},
          {"<title>{# c #}</title>",
           "template(0..22)[template_element(0..22)[html_text_container(0..22)[html_title(0..22)[html_title_start_tag(0..7)[html_title_tag_name(1..6)] html_title_content(7..14)[template_comment(7..14)] html_title_end_tag(14..22)[html_title_tag_name(16..21)]]]] EOI(22..22)]"},
          {"<textarea>a{{ b }}</textarea>",
           "template(0..29)[template_element(0..29)[html_text_container(0..29)[html_textarea(0..29)[html_textarea_start_tag(0..10)[html_textarea_tag_name(1..9)] html_textarea_content(10..18)[html_textarea_text(10..11) template_expression(11..18)[python_expr(14..16)[python_other_char(14..15) python_other_char(15..16)]]] html_textarea_end_tag(18..29)[html_textarea_tag_name(20..28)]]]] EOI(29..29)]"},
      });
}

// Tags, attribute names and the three value forms; what is text.
TEST(TemplateGrammar, TagsAndAttributes) {
  // An unquoted value runs on to a blank or ">" and takes a slash with it: in the second row the
  // value is "a/" at 9 to 11, which makes the tag a start tag and not a self-closing one. For the
  // same reason braces with blanks inside, unquoted, break into a value and two further
  // attributes. A "<" followed by an ASCII letter commits to a tag, so an unfinished one is an
  // error, while "<" before a blank or a non-ASCII letter stays text.
  check_all(
      Rule::template_,
      {
          {"<br/>",
           "template(0..5)[template_element(0..5)[html_tag(0..5)[html_self_closing_tag(0..5)[html_tag_name(1..3)]]] EOI(5..5)]"},
          {"<img src=a/>",
           "template(0..12)[template_element(0..12)[html_tag(0..12)[html_start_tag(0..12)[html_tag_name(1..4) spacing_with_whitespace(4..5) html_attribute(5..11)[html_attribute_name(5..8) html_attribute_value(8..11)[unquoted_value(9..11)]]]]] EOI(12..12)]"},
          {"<div a = \"x\">",
           "template(0..13)[template_element(0..13)[html_tag(0..13)[html_start_tag(0..13)[html_tag_name(1..4) spacing_with_whitespace(4..5) html_attribute(5..12)[html_attribute_name(5..6) html_attribute_value(6..12)[double_quoted_value(9..12)]]]]] EOI(13..13)]"},
          {"<div a b>",
           "template(0..9)[template_element(0..9)[html_tag(0..9)[html_start_tag(0..9)[html_tag_name(1..4) spacing_with_whitespace(4..5) html_attribute(5..6)[html_attribute_name(5..6)] spacing_with_whitespace(6..7) html_attribute(7..8)[html_attribute_name(7..8)]]]] EOI(9..9)]"},
          {"<div a=\"x\"b=\"y\">", "error@10: expected spacing or spacing_with_whitespace"},
          {"<div a=>", "error@7: expected double_quoted_value, single_quoted_value, or unquoted_value"},
          {"<div a=\"x>", "error@7: expected double_quoted_value, single_quoted_value, or unquoted_value"},
          {"<p a={{x}}>",
           "template(0..11)[template_element(0..11)[html_tag(0..11)[html_start_tag(0..11)[html_tag_name(1..2) spacing_with_whitespace(2..3) html_attribute(3..10)[html_attribute_name(3..4) html_attribute_value(4..10)[unquoted_value(5..10)]]]]] EOI(11..11)]"},
          {"<p a={{ x }}>",
           "template(0..13)[template_element(0..13)[html_tag(0..13)[html_start_tag(0..13)[html_tag_name(1..2) spacing_with_whitespace(2..3) html_attribute(3..7)[html_attribute_name(3..4) html_attribute_value(4..7)[unquoted_value(5..7)]] spacing_with_whitespace(7..8) html_attribute(8..9)[html_attribute_name(8..9)] spacing_with_whitespace(9..10) html_attribute(10..12)[html_attribute_name(10..12)]]]] EOI(13..13)]"},
          {"</div class=\"x\">",
           "template(0..16)[template_element(0..16)[html_tag(0..16)[html_end_tag(0..16)[html_tag_name(2..5) spacing_with_whitespace(5..6) html_attribute(6..15)[html_attribute_name(6..11) html_attribute_value(11..15)[double_quoted_value(12..15)]]]]] EOI(16..16)]"},
          {"<p #c->",
           "template(0..7)[template_element(0..7)[html_tag(0..7)[html_start_tag(0..7)[html_tag_name(1..2) spacing_with_whitespace(2..3) html_attribute(3..6)[html_meta_attribute_name(3..6)]]]] EOI(7..7)]"},
          {"<p #cx>",
           "template(0..7)[template_element(0..7)[html_tag(0..7)[html_start_tag(0..7)[html_tag_name(1..2) spacing_with_whitespace(2..3) html_attribute(3..6)[html_attribute_name(3..6)]]]] EOI(7..7)]"},
          {"<a\"b>",
           "template(0..5)[template_element(0..5)[html_tag(0..5)[html_start_tag(0..5)[html_tag_name(1..4)]]] EOI(5..5)]"},
          {"<é>", "template(0..4)[template_element(0..4)[text(0..4)] EOI(4..4)]"},
          {"a < b", "template(0..5)[template_element(0..5)[text(0..5)] EOI(5..5)]"},
          {"<<div>",
           "template(0..6)[template_element(0..1)[text(0..1)] template_element(1..6)[html_tag(1..6)[html_start_tag(1..6)[html_tag_name(2..5)]]] EOI(6..6)]"},
          {"a <b", "error@4: expected spacing or spacing_with_whitespace"},
      });
}

// Where a {{ ... }} ends: strings, comments and brace groups.
TEST(TemplateGrammar, ExpressionsCommentsAndText) {
  // Blanks after the opening braces are left out of python_expr, but those before the closing ones
  // are kept: with x between blanks the span is 3 to 5. A Python comment ends at a newline or just
  // before "}}", so it cannot hide the end of the expression, and a single "}" inside it is passed
  // over. A quote that never closes is an ordinary character. An inner brace takes the first "}"
  // for itself, which leaves only one at 10 where two are needed.
  check_all(
      Rule::template_,
      {
          {"{{}}", "template(0..4)[template_element(0..4)[template_expression(0..4)[python_expr(2..2)]] EOI(4..4)]"},
          {"{{ x }}",
           "template(0..7)[template_element(0..7)[template_expression(0..7)[python_expr(3..5)[python_other_char(3..4) python_other_char(4..5)]]] EOI(7..7)]"},
          {"{# a #} b #}",
           "template(0..12)[template_element(0..7)[template_comment(0..7)] template_element(7..12)[text(7..12)] EOI(12..12)]"},
          {"{##}", "template(0..4)[template_element(0..4)[template_comment(0..4)] EOI(4..4)]"},
          {"{# a", "error@0: expected template"},
          {"{{ \"}}\" }}",
           "template(0..10)[template_element(0..10)[template_expression(0..10)[python_expr(3..8)[python_str_double(3..7) python_other_char(7..8)]]] EOI(10..10)]"},
          {"{{ x # note }}",
           "template(0..14)[template_element(0..14)[template_expression(0..14)[python_expr(3..12)[python_other_char(3..4) python_other_char(4..5) python_comment(5..12)]]] EOI(14..14)]"},
          {"{{ x # a } b }}",
           "template(0..15)[template_element(0..15)[template_expression(0..15)[python_expr(3..13)[python_other_char(3..4) python_other_char(4..5) python_comment(5..13)]]] EOI(15..15)]"},
          {"{{ x # c\ny }}",
           "template(0..13)[template_element(0..13)[template_expression(0..13)[python_expr(3..11)[python_other_char(3..4) python_other_char(4..5) python_comment(5..8) python_other_char(8..9) python_other_char(9..10) python_other_char(10..11)]]] EOI(13..13)]"},
          {"{{ 'it\\'s' }}",
           "template(0..13)[template_element(0..13)[template_expression(0..13)[python_expr(3..11)[python_str_single(3..10) python_other_char(10..11)]]] EOI(13..13)]"},
          {"{{ \"abc }}",
           "template(0..10)[template_element(0..10)[template_expression(0..10)[python_expr(3..8)[python_other_char(3..4) python_other_char(4..5) python_other_char(5..6) python_other_char(6..7) python_other_char(7..8)]]] EOI(10..10)]"},
          {"{{ a { b }}",
           "error@10: expected python_comment, python_str_triple_double, python_str_triple_single, python_str_double, python_str_single, or python_other_char"},
          {"{{ x }}}",
           "template(0..8)[template_element(0..7)[template_expression(0..7)[python_expr(3..5)[python_other_char(3..4) python_other_char(4..5)]]] template_element(7..8)[text(7..8)] EOI(8..8)]"},
          {"{{ x }",
           "error@5: expected python_comment, python_str_triple_double, python_str_triple_single, python_str_double, python_str_single, or python_other_char"},
          {"{{ \"\"\"a\\\"\"\"b\"\"\" }}",
           "template(0..18)[template_element(0..18)[template_expression(0..18)[python_expr(3..16)[python_str_triple_double(3..11) python_other_char(11..12) python_str_double(12..14) python_other_char(14..15) python_other_char(15..16)]]] EOI(18..18)]"},
          {"{{ \"\"x }}",
           "template(0..9)[template_element(0..9)[template_expression(0..9)[python_expr(3..7)[python_str_double(3..5) python_other_char(5..6) python_other_char(6..7)]]] EOI(9..9)]"},
      });
}

// An f-string or t-string is one string pair however its fields nest: a
// string inside a field may use the enclosing quote and hold "}}". One that
// does not close is read as a plain string.
TEST(TemplateGrammar, FormattedStrings) {
  // The prefix letter stays a python_other_char of its own and the string pair starts at the
  // quote. In the second row the quoted brace at 9 to 12 lies inside the inner field, the braces
  // at 12 and 13 close the two fields, those at 14 and 15 are an escaped brace, and the quote at
  // 16 ends the string at 17. The last row never closes its field, so the next quote ends it as a
  // plain string.
  check_all(
      Rule::template_,
      {
          {"{{ f\"{ \"}}\" }\" }}",
           "template(0..17)[template_element(0..17)[template_expression(0..17)[python_expr(3..15)[python_other_char(3..4) python_str_double(4..14) python_other_char(14..15)]]] EOI(17..17)]"},
          {"{{ t'{x:{'}'}}}}' }}",
           "template(0..20)[template_element(0..20)[template_expression(0..20)[python_expr(3..18)[python_other_char(3..4) python_str_single(4..17) python_other_char(17..18)]]] EOI(20..20)]"},
          {"{{ rf'''{\n'''}}'''}''' }}",
           "template(0..25)[template_element(0..25)[template_expression(0..25)[python_expr(3..23)[python_other_char(3..4) python_other_char(4..5) python_str_triple_single(5..22) python_other_char(22..23)]]] EOI(25..25)]"},
          // "if" is no prefix: a plain string, closed by the next quote.
          {"{{ if\"{\" }}",
           "template(0..11)[template_element(0..11)[template_expression(0..11)[python_expr(3..9)[python_other_char(3..4) python_other_char(4..5) python_str_double(5..8) python_other_char(8..9)]]] EOI(11..11)]"},
          {"{{ f\"{x\" }}",
           "template(0..11)[template_element(0..11)[template_expression(0..11)[python_expr(3..9)[python_other_char(3..4) python_str_double(4..8) python_other_char(8..9)]]] EOI(11..11)]"},
      });
}

// F-strings nest as deep as Python lets them; the next one stops the run
// with its own message, at its prefix.
TEST(TemplateGrammar, DeepFormattedStringsStopAtTheBound) {
  // Depth 2 gives f'{f'{x}'}' between the expression braces. Every level reuses the same quote, so
  // the text can only be read by following the fields, and every level adds exactly three bytes
  // before the x.
  auto nested = [](std::size_t depth) {
    std::string text = "{{ ";
    for (std::size_t i = 0; i < depth; ++i) text += "f'{";
    text += "x";
    for (std::size_t i = 0; i < depth; ++i) text += "}'";
    return text + " }}";
  };
  // One less than the constant is the deepest nesting that still passes; the message below prints
  // that number, 149.
  const std::size_t bound = pyast::kMaxFStringDepth - 1;
  // Both sides of the bound are tried, so a limit moved by one in either direction fails one of
  // the two runs.
  EXPECT_TRUE(run_grammar(Rule::template_, nested(bound)).ok());
  auto result = run_grammar(Rule::template_, nested(bound + 1));
  // Must stop the test here, as error() below has meaning only for a failed run.
  ASSERT_FALSE(result.ok());
  // Three bytes for the opening braces and blank, then three for each level that was accepted: 3 +
  // 3 * 149 = 450, the prefix of the first f-string too many.
  EXPECT_EQ(result.error().position, 3 + 3 * bound);
  // A limit is reported in its own words, without the list of expected rules that a plain mismatch
  // prints.
  EXPECT_EQ(grammar::grammar_failure_message(result.error()),
            "f-strings nested more than 149 levels deep in an expression");
}

// Whitespace and template comments between attributes.
TEST(TemplateGrammar, SpacingInsideTags) {
  // An attribute must be preceded by at least one real blank; a template comment alone does not
  // count. In the first row the comment ends at 9 and the attribute there is refused, while one
  // blank before the comment makes 2 to 10 a single spacing_with_whitespace. Before ">" the weaker
  // spacing is enough, and it leaves one pair per blank or comment. The last row shows that a
  // template comment also ends an unquoted value.
  check_all(
      Rule::template_,
      {
          {"<a{# c #}b=\"1\">", "error@9: expected template_comment or spacing"},
          {"<a {# c #}b=\"1\">",
           "template(0..16)[template_element(0..16)[html_tag(0..16)[html_start_tag(0..16)[html_tag_name(1..2) spacing_with_whitespace(2..10)[template_comment(3..10)] html_attribute(10..15)[html_attribute_name(10..11) html_attribute_value(11..15)[double_quoted_value(12..15)]]]]] EOI(16..16)]"},
          {"<a   >",
           "template(0..6)[template_element(0..6)[html_tag(0..6)[html_start_tag(0..6)[html_tag_name(1..2) spacing(2..3) spacing(3..4) spacing(4..5)]]] EOI(6..6)]"},
          {"<p a=b{# c #}>",
           "template(0..14)[template_element(0..14)[html_tag(0..14)[html_start_tag(0..14)[html_tag_name(1..2) spacing_with_whitespace(2..3) html_attribute(3..6)[html_attribute_name(3..4) html_attribute_value(4..6)[unquoted_value(5..6)]] spacing(6..13)[template_comment(6..13)]]]] EOI(14..14)]"},
      });
}

// Bindings of <c-fill> data: names and one-level destructuring.
TEST(TemplateGrammar, FillDataPatterns) {
  // The pattern must use up its whole input, so anything left over fails at EOI. Blanks around a
  // name are skipped and stay out of its span: " item " gives 1 to 5. A list needs at least one
  // item and may end in one comma, and "as" counts in lower case only. Only the shape is checked:
  // a Python keyword as a name and a rest item before others both pass. The two letters of the
  // non-ASCII name take three bytes each, hence 0 to 6.
  check_all(
      Rule::fill_data_pattern,
      {
          {"item", "fill_data_pattern(0..4)[fill_data_identifier(0..4) EOI(4..4)]"},
          {" item ", "fill_data_pattern(0..6)[fill_data_identifier(1..5) EOI(6..6)]"},
          {"{ a, b as c, **rest }",
           "fill_data_pattern(0..21)[fill_data_destructure(0..21)[fill_data_item(2..3)[fill_data_field(2..3)[fill_data_identifier(2..3)]] fill_data_item(5..11)[fill_data_field(5..11)[fill_data_identifier(5..6) fill_data_identifier(10..11)]] fill_data_item(13..19)[fill_data_rest(13..19)[fill_data_identifier(15..19)]]] EOI(21..21)]"},
          {"{ **  rest }",
           "fill_data_pattern(0..12)[fill_data_destructure(0..12)[fill_data_item(2..10)[fill_data_rest(2..10)[fill_data_identifier(6..10)]]] EOI(12..12)]"},
          {"{ a as b , }",
           "fill_data_pattern(0..12)[fill_data_destructure(0..12)[fill_data_item(2..8)[fill_data_field(2..8)[fill_data_identifier(2..3) fill_data_identifier(7..8)]]] EOI(12..12)]"},
          {"名前", "fill_data_pattern(0..6)[fill_data_identifier(0..6) EOI(6..6)]"},
          {"", "error@0: expected fill_data_pattern"},
          {"{}", "error@1: expected fill_data_item"},
          {"{ a,, b }", "error@4: expected fill_data_item"},
          {"{ a b }", "error@2: expected fill_data_rest"},
          {"a.b", "error@1: expected EOI"},
          {"{ a AS b }", "error@2: expected fill_data_rest"},
          {"{ a } b", "error@6: expected EOI"},
          {"{ **rest, a }",
           "fill_data_pattern(0..13)[fill_data_destructure(0..13)[fill_data_item(2..8)[fill_data_rest(2..8)[fill_data_identifier(4..8)]] fill_data_item(10..11)[fill_data_field(10..11)[fill_data_identifier(10..11)]]] EOI(13..13)]"},
          {"{ class }",
           "fill_data_pattern(0..9)[fill_data_destructure(0..9)[fill_data_item(2..7)[fill_data_field(2..7)[fill_data_identifier(2..7)]]] EOI(9..9)]"},
      });
}

// An unclosed text container or c-raw block is tried again at each start
// tag of its kind inside it; the later tries end as the first did, but a
// start tag that the first try read inside an expression opens a container
// of its own. Terminator searches are likewise repeated from later places.
TEST(TemplateGrammar, RetriedScansEndAsTheFirstDid) {
  // In the first row the try from offset 0 reads the quoted text after the braces as a string
  // inside an expression, the inner script included, and finds no end tag. The grammar then falls
  // back to a plain tag at 0 to 8, the attribute value ends at 21, and the script at 22 is now in
  // plain view and closes at 40. A failure remembered from the first try must therefore not be
  // applied to that later start tag.
  check_all(
      Rule::template_,
      {
          {"<script><b title=\"{{\"><script>x</script>\"}}\">",
           "template(0..45)[template_element(0..8)[html_tag(0..8)[html_start_tag(0..8)[html_tag_name(1..7)]]] template_element(8..22)[html_tag(8..22)[html_start_tag(8..22)[html_tag_name(9..10) spacing_with_whitespace(10..11) html_attribute(11..21)[html_attribute_name(11..16) html_attribute_value(16..21)[double_quoted_value(17..21)]]]]] template_element(22..40)[html_text_container(22..40)[html_script(22..40)[html_script_start_tag(22..30)[html_script_tag_name(23..29)] html_script_content(30..31)[html_script_text(30..31)] html_script_end_tag(31..40)[html_script_tag_name(33..39)]]]] template_element(40..45)[text(40..45)] EOI(45..45)]"},
          {"<title>{{ a }}<title>b",
           "template(0..22)[template_element(0..7)[html_tag(0..7)[html_start_tag(0..7)[html_tag_name(1..6)]]] template_element(7..14)[template_expression(7..14)[python_expr(10..12)[python_other_char(10..11) python_other_char(11..12)]]] template_element(14..21)[html_tag(14..21)[html_start_tag(14..21)[html_tag_name(15..20)]]] template_element(21..22)[text(21..22)] EOI(22..22)]"},
          {"<c-raw>a<c-raw>b",
           "template(0..16)[template_element(0..7)[html_tag(0..7)[html_start_tag(0..7)[html_tag_name(1..6)]]] template_element(7..8)[text(7..8)] template_element(8..15)[html_tag(8..15)[html_start_tag(8..15)[html_tag_name(9..14)]]] template_element(15..16)[text(15..16)] EOI(16..16)]"},
          {"<script>a<script>{{ 'b <script>",
           "error@31: expected python_comment, python_str_triple_double, python_str_triple_single, python_str_double, python_str_single, or python_other_char"},
      });
  // Terminator searches: a "<!--" without "-->" falls back to a directive,
  // also when an earlier search already ran past it.
  check_all(
      Rule::template_,
      {
          {"<!--a><!--b>",
           "template(0..12)[template_element(0..6)[html_directive(0..6)] template_element(6..12)[html_directive(6..12)] EOI(12..12)]"},
          {"<!--a><!--b--><?c><!d>",
           "template(0..22)[template_element(0..14)[html_comment(0..14)[html_comment_content(4..11)]] template_element(14..18)[html_processing_instruction(14..18)] template_element(18..22)[html_directive(18..22)] EOI(22..22)]"},
      });
  // Many unclosed containers, each retried inside the one before: the same
  // flat list of tags either way.
  std::string many;
  // One round is 16 bytes: 8 for the tag, 7 for the expression and 1 for the x, so 3000 rounds end
  // at 48000. No container closes, so redoing the full scan at each tag would make the work grow
  // with the square of the count.
  for (int i = 0; i < 3000; ++i) many += "<script>{{ a }}x";
  const std::string described = test_support::describe(run_grammar(Rule::template_, many));
  // The parenthesis matters: it limits the search to the container pair itself, since other rule
  // names begin with html_script too.
  EXPECT_EQ(described.find("html_script("), std::string::npos);
  // Reaching the end of input at the last byte shows that the run succeeded and used the whole
  // text.
  EXPECT_NE(described.find("EOI(48000..48000)"), std::string::npos);
}

// Deep brace nesting stops at a fixed depth with its own message, at the
// brace that passes the bound, instead of exhausting the stack.
TEST(TemplateGrammar, DeepBracesStopAtTheBound) {
  // Balanced on purpose, so depth is the only thing that can stop this run.
  std::string text = "{{ " + std::string(100000, '{') + std::string(100000, '}') + " }}";
  auto result = run_grammar(Rule::template_, text);
  ASSERT_FALSE(result.ok());
  // Points into result, which has to stay alive and unchanged while the error is read.
  const grammar::GrammarError* error = &result.error();
  // The brace at offset 3 is the first level. With the 256 of the message, the accepted braces
  // fill 3 to 258 and the refused one stands at 259, which is 3 + 256.
  EXPECT_EQ(error->position, 3 + grammar::kMaxBraceDepth);
  EXPECT_EQ(grammar::grammar_failure_message(*error), "braces nested more than 256 levels deep in an expression");

  // Exactly at the bound must pass. The outer pair of braces that opens the expression is not
  // counted as a level.
  std::string ok =
      "{{ " + std::string(grammar::kMaxBraceDepth, '{') + std::string(grammar::kMaxBraceDepth, '}') + " }}";
  EXPECT_TRUE(run_grammar(Rule::template_, ok).ok());
}

// The streaming run hands each element before a failure once, in order, and
// ends with the failure the whole run reports, also when it stops at a limit.
TEST(TemplateGrammar, StreamingRunsFailAsWholeRunsDo) {
  struct StreamCase {
    // A std::string and not a C string, since the last case is put together at run time.
    std::string input;
    std::vector<std::uint32_t> handed;  // starts of the elements handed over
  };
  // An element that is still open when the run fails is not handed over: in the second case the
  // div tag at 8 breaks off inside its attributes, so only 0, 3 and 4 appear. The third case hands
  // over the unclosed script as a plain tag at 0, its text at 8 and the next tag at 9. The last
  // case has 300 open braces, more than the 256 allowed, and so ends at the depth limit instead of
  // a mismatch.
  const StreamCase cases[] = {
      {"a<b>{{", {0, 1}},
      {"<p>x</p><div class=\"{{ a }}\" {{", {0, 3, 4}},
      {"<script>a<script>{{ 'b <script>", {0, 8, 9}},
      {"{# c #}<!-- d --><a {{", {0, 7}},
      {"x{{ " + std::string(300, '{'), {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The whole run is the reference; the streaming run is never compared with a hand-written
    // error.
    const auto whole = run_grammar(Rule::template_, c.input);
    ASSERT_FALSE(whole.ok());
    const grammar::GrammarError* want = &whole.error();
    // Declared before the call because the callback looks its pairs up here while the run is still
    // going on.
    grammar::PairTree pairs;
    std::vector<std::uint32_t> handed;
    // The callback copies the start at once instead of keeping the id, so the test does not depend
    // on the pair staying in the tree after the callback returns.
    const auto got = grammar::run_template_grammar(c.input, pairs,
                                                   [&](grammar::PairId id) { handed.push_back(pairs.at(id).start); });
    // The result is the failure itself: a value means the run failed, the reverse of ok() on a
    // whole run.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->position, want->position);
    // The rule lists and the limit's own marker are compared as well as the position, because the
    // message is built from them and two failures at one offset can still differ.
    EXPECT_EQ(got->expected, want->expected);
    EXPECT_EQ(got->unexpected, want->unexpected);
    EXPECT_EQ(got->custom, want->custom);
    // Comparing the full vector also catches an element handed over twice or out of order.
    EXPECT_EQ(handed, c.handed);
  }
}

// A streaming run keeps no pairs inside an expression: each python_expr pair
// stands alone, with the span the whole run gives it.
TEST(TemplateGrammar, StreamingRunsKeepExpressionsWhole) {
  // Each piece could end an expression too early: "}}" in a string, "}}" closing two nested dicts,
  // and a comment right before the real end. The two-byte letter checks that spans count bytes,
  // and the last expression is empty.
  const std::string text = "{{ a.b('x}}', {1: {2: 3}}) # c }}<p>{{ caf\xC3\xA9 }}</p>{{}}";
  const auto whole = run_grammar(Rule::template_, text);
  ASSERT_TRUE(whole.ok());
  const grammar::PairTree* tree = &whole.value();
  // The outermost python_expr pairs: the whole run keeps those of nested
  // braces inside them as well.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> want, got;
  // End of the last outermost expression taken. It works because a pair is listed before the pairs
  // inside it and the pairs follow the order of the text.
  std::uint32_t inside_until = 0;
  for (const grammar::Pair& p : tree->pairs()) {
    // The first expression covers 3 to 31, so the python_expr pairs left by its nested braces
    // start before 31 and are passed over.
    if (p.rule != Rule::python_expr || (!want.empty() && p.start < inside_until)) continue;
    want.emplace_back(p.start, p.end);
    inside_until = p.end;
  }
  grammar::PairTree pairs;
  const auto failure = grammar::run_template_grammar(text, pairs, [&](grammar::PairId element) {
    // An extent counts the pair itself and everything below it, and ids run through a subtree
    // without gaps, so this is one past the element's last pair.
    const grammar::PairId end = element + pairs.at(element).extent;
    for (grammar::PairId id = element; id < end; ++id) {
      const grammar::Pair& p = pairs.at(id);
      if (p.rule != Rule::python_expr) continue;
      // An extent of 1 means the pair has no children.
      EXPECT_EQ(p.extent, 1u);
      got.emplace_back(p.start, p.end);
    }
  });
  EXPECT_FALSE(failure.has_value());
  // Fixes the count first, as two lists that miss the same expression would still compare equal.
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(got, want);
}

// The parser's streaming run skips the attempts that cannot match where it
// stands: it hands the very elements of the whole run, pair for pair (less
// the pairs inside expressions, which it does not keep).
TEST(TemplateGrammar, StreamingRunsHandTheWholeRunsElements) {
  // The inputs have to parse, since a failure ends the test. They favour places where a wrongly
  // skipped attempt would show: names that only begin like a container's, such as scriptx, end
  // tags in another case, a lone "<" or "{" in text, comments used as spacing, and blanks or
  // newlines around "=".
  const char* const texts[] = {
      "<div class=\"a\" id=b {# c #} data-x='y'>t</div>",
      "<p\n  a\t{#c#}b\r\n>x < y <3 {x} {#z#}</p>",
      "<img src=\"a\"/><br><c-card {# n #}/></br>",
      "<SCRIPT>a<b>{{ c }}</SCRIPT><Style>{# d #}x</style><textarea>{{ e }}</TEXTAREA><title>t</title>",
      "<span><s>x</s><t>y</t><scriptx>z</scriptx></span>",
      "<c-raw a=b>{{ not }}<p></c-raw><!-- c --><!d><?e?>",
      "{{ a }}{# b #}{x}{ {{ {1: 2} }}",
      "<a {# #}>{{ 'x' }}</a {# #}><b\n/>",
      "<p #c-key=\"k\" #c-ignore a = 'b' c=d e f\n=\n\"g\"></p>",
  };
  using Shape = std::vector<std::vector<std::uint32_t>>;
  // Each pair as (rule, start, end, extent), less those inside python_expr.
  auto shape_of = [](const grammar::PairTree& tree, grammar::PairId from, grammar::PairId to, Shape& out) {
    // The range is half-open, and an id may jump inside the body when a subtree is left out.
    for (grammar::PairId id = from; id < to; ++id) {
      const grammar::Pair& p = tree.at(id);
      std::uint32_t extent = p.extent;
      if (p.rule == Rule::python_expr) {
        // Moves to the last pair of the expression so that the loop's own step lands just after
        // it. At id 10 with extent 4, id becomes 13 and the loop goes on at 14.
        id += p.extent - 1;
        // Written as a pair without children, which is how the streaming run leaves it.
        extent = 1;
      }
      // The order of the four numbers is relied on below, where index 3 is cleared as the extent.
      out.push_back({static_cast<std::uint32_t>(p.rule), p.start, p.end, extent});
    }
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto whole = run_grammar(Rule::template_, text);
    ASSERT_TRUE(whole.ok());
    const grammar::PairTree* tree = &whole.value();
    Shape want, got;
    // The elements are children of the single template pair. The filter on the rule leaves out the
    // EOI pair beside them, which the streaming run is not expected to hand over.
    for (grammar::PairId id : tree->children(tree->first_top()))
      if (tree->rule(id) == Rule::template_element) shape_of(*tree, id, id + tree->at(id).extent, want);
    grammar::PairTree pairs;
    // The shape is taken during the callback, and the elements follow one another in got just as
    // the loop above lines them up in want.
    const auto failure = grammar::run_template_grammar(text, pairs, [&](grammar::PairId element) {
      shape_of(pairs, element, element + pairs.at(element).extent, got);
    });
    EXPECT_FALSE(failure.has_value());
    // Extents of pairs holding an expression differ by the pairs left out.
    auto without_extents = [](Shape s) {
      // Works on a copy, as the shape comes in by value. Rule, start and end remain, in the same
      // order, so a lost, added or shifted pair is still noticed.
      for (auto& p : s) p[3] = 0;
      return s;
    };
    EXPECT_EQ(without_extents(got), without_extents(want));
  }
}

// The rule lists of a failure are printed in the fixed forms.
TEST(TemplateGrammar, FailureMessageForms) {
  grammar::GrammarError e;
  // With neither list filled and no limit reached there is nothing to name, so a fixed text stands
  // in.
  EXPECT_EQ(grammar::grammar_failure_message(e), "unknown parsing error");
  e.expected = {Rule::text};
  EXPECT_EQ(grammar::grammar_failure_message(e), "expected text");
  e.expected = {Rule::EOI, Rule::text};
  EXPECT_EQ(grammar::grammar_failure_message(e), "expected EOI or text");
  // From three names on, commas separate them and one also stands before "or"; two names take "or"
  // alone.
  e.expected = {Rule::EOI, Rule::template_, Rule::text};
  EXPECT_EQ(grammar::grammar_failure_message(e), "expected EOI, template, or text");
  // When both lists are filled, the unexpected rules come first and a semicolon joins the halves.
  e.unexpected = {Rule::html_script_end_tag};
  EXPECT_EQ(grammar::grammar_failure_message(e), "unexpected html_script_end_tag; expected EOI, template, or text");
  // Clearing the expected rules must also remove the semicolon, not only the second half.
  e.expected.clear();
  EXPECT_EQ(grammar::grammar_failure_message(e), "unexpected html_script_end_tag");
  EXPECT_EQ(grammar::rule_name(Rule::WHITESPACE), "WHITESPACE");
  // The trailing underscore exists only in the enumerator, as template is a C++ keyword; the
  // printed name goes without it.
  EXPECT_EQ(grammar::rule_name(Rule::template_), "template");
  // Ties the number 63 to its name, so a rule added or removed before this one fails here until
  // the numbering and the names agree again.
  EXPECT_EQ(grammar::rule_name(static_cast<Rule>(63)), "python_other_char");
}

}  // namespace
}  // namespace velto::template_parser
