// Attribute kinds and values, nested templates in values, and the special
// attributes of c-fill, c-for, cond and c-bind.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace velto::template_parser {
namespace {

// Parses short templates and compares the resulting trees, or the refusals, with exact expected
// values, most of them byte offsets into the literal input. Inputs that should parse go through a
// helper that records a failure without ending the test and hands back an empty template, so loops
// check for elements before reaching into it. Small accessors then walk from the template to a
// start tag or a nested fill, and token lists are compared as plain strings. Refused inputs call
// the parser directly and are checked through the shortened message and the diagnostic's offsets.
// Because offsets are counted from the literals, changing even a space in an input means
// recounting the numbers beside it.
Template parse_ok(std::string_view text) {
  auto r = parse_template(text);
  EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error().text());
  return r.ok() ? std::move(r.value()) : Template{};
}

// The reference points into the caller's template, so that template must be a named variable that
// outlives it. An empty template makes at() throw, which is why the looping tests check for
// elements first.
const HtmlStartTag& first_tag(const Template& t) { return t.elements.at(0).as_node().start_tag(); }

// The first node inside the first node's body: the fill of "<c-card><c-fill ...>".
const NodeWithBody& fill_in(const Template& t) {
  const auto& card = std::get<NodeWithBody>(t.elements.at(0).as_node().v);
  return std::get<NodeWithBody>(card.body.elements.at(0).as_node().v);
}

// Copies each token's content into a string of its own, so a result can be compared with a literal
// list in one expression. Order is kept and duplicates stay, so a comparison checks the sequence
// and not just the set of names.
std::vector<std::string> names(const auto& tokens) {
  std::vector<std::string> out;
  for (const auto& t : tokens) out.push_back(std::string(t.content));
  return out;
}

// An empty `used` list is itself an expectation: the attribute must report no variables at all, as
// for a static value that contains "{{ x }}".
struct KindCase {
  const char* input;  // one tag; its first attribute is checked
  HtmlAttrKind kind;
  std::vector<std::string> used;
};

// The prefix is matched with case, so "C-x" stays static even with a fragment as its value. A "c-"
// value becomes a template when markup is what remains after the outer spaces, as in '  <>{{ y
// }}</>  ' or a lone "<br>"; "a + b" stays an expression. For "item.id" only the root name "item"
// counts as used.
TEST(ParseAttributes, KindsFollowNameAndValue) {
  const KindCase cases[] = {
      {"<p title=\"{{ x }}\"></p>", HtmlAttrKind::Static, {}},
      {"<p C-x=\"<>a</>\"></p>", HtmlAttrKind::Static, {}},
      {"<p c-x=\"a + b\"></p>", HtmlAttrKind::Expression, {"a", "b"}},
      {"<p c-x='  <>{{ y }}</>  '></p>", HtmlAttrKind::Template, {"y"}},
      {"<p c-x=\" <>  </> \"></p>", HtmlAttrKind::Template, {}},
      {"<p c-x=\"<b>{{ z }}</b>\"></p>", HtmlAttrKind::Template, {"z"}},
      {"<p c-x=\"<br>\"></p>", HtmlAttrKind::Template, {}},
      {"<p #c-key=\"item.id\"></p>", HtmlAttrKind::Meta, {"item"}},
      {"<p #c-ignore></p>", HtmlAttrKind::Meta, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Template t = parse_ok(c.input);
    // The helper has already recorded the failure. Going on to at(0) would throw and end the whole
    // test, so the remaining cases would not run.
    if (t.elements.empty()) continue;
    const HtmlAttr& a = first_tag(t).attrs.at(0);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(names(a.used_variables), c.used);
  }
}

// One tag holds the four ways to write an attribute: double-quoted with spaces around the equals
// sign, single-quoted, unquoted and bare.
TEST(ParseAttributes, ValueTokensAndQuotes) {
  Template t = parse_ok("<p a = \"x\" b='y' c=z d></p>");
  const auto& attrs = first_tag(t).attrs;
  // Stops here on a wrong count, since the indexing below has no bounds check.
  ASSERT_EQ(attrs.size(), 4u);
  // The attribute's token runs from the name to the closing quote and keeps the spaces around the
  // equals sign as written.
  EXPECT_EQ(attrs[0].token.content, "a = \"x\"");
  EXPECT_EQ(attrs[0].value->content, "\"x\"");
  EXPECT_EQ(attrs[0].inner_value->content, "x");
  // The inner value starts one byte after the value because the opening quote is one byte wide.
  // The same step shows in the column for the single-quoted attribute below.
  EXPECT_EQ(attrs[0].inner_value->start_index, attrs[0].value->start_index + 1);
  EXPECT_EQ(attrs[0].quote_char, U'"');
  EXPECT_EQ(attrs[1].quote_char, U'\'');
  EXPECT_EQ(attrs[1].inner_value->line_col.column, attrs[1].value->line_col.column + 1);
  EXPECT_FALSE(attrs[2].quote_char.has_value());
  // With no quotes to strip, the inner value is the same token as the value, position included. A
  // bare attribute has neither of them, so code reading these fields must test for presence first.
  EXPECT_EQ(*attrs[2].inner_value, *attrs[2].value);
  EXPECT_FALSE(attrs[3].value.has_value());
  EXPECT_FALSE(attrs[3].inner_value.has_value());
}

// The range is half-open and counted in bytes from the start of the input. In `<div c-else="x">`
// the attribute begins at 5 and is 10 bytes long, which gives 5 and 15.
struct ErrorCase {
  const char* input;
  const char* message;
  std::uint64_t start;
  std::uint64_t end;
};

TEST(ParseAttributes, RefusalsAndTheirLocations) {
  const ErrorCase cases[] = {
      {"<div c-else=\"x\"></div>", "'c-else' takes no value. Write it as a bare control-flow marker.", 5, 15},
      {"<div c-empty=\"\"></div>", "'c-empty' takes no value. Write it as a bare control-flow marker.", 5, 15},
      {"<p #c-key></p>",
       "'#c-key' must have an expression value whose result is the node's key, e.g. #c-key=\"item.id\".", 3, 9},
      {"<p #c-key=\" \"></p>",
       "'#c-key' must have an expression value whose result is the node's key, e.g. #c-key=\"item.id\".", 3, 13},
      {"<p #c-ignore=\"\"></p>",
       "'#c-ignore' takes no value. Write the bare marker ('#c-ignore') to opt the element subtree or component range "
       "out of morphing.",
       3, 15},
      {"<p #c-Key=\"a\"></p>",
       "Unknown '#c-*' attribute '#c-Key'. The '#c-*' channel is reserved for framework metadata about the node, and "
       "has exactly two members: '#c-key' and '#c-ignore'.",
       3, 9},
      {"<div c-if=\"<>a</>\"></div>", "'c-if' condition must be an expression; template values are not allowed.", 5,
       18},
      {"<div c-for=\"<b>x</b>\"></div>",
       "'c-for' must contain a for-loop clause expression; template values are not allowed.", 5, 21},
      {"<c-for></c-for>", "Tag '<c-for>' must have an 'each' attribute.", 0, 7},
      {"<c-for each></c-for>", "Tag '<c-for>' attribute 'each' must have a value.", 7, 11},
      {"<c-if cond=\" \"></c-if>", "'cond' attribute must have a non-empty value.", 6, 14},
      {"<c-if cond=\"a\"></c-if><c-elif cond></c-elif>", "'cond' attribute must have a non-empty value.", 30, 34},
      {"<c-for each=\"x, x in xs\"></c-for>",
       "Cannot define variable 'x' more than once in a '<c-for>' clause. Use a distinct name for each loop target.", 16,
       17},
      // Many targets: the repeat is found among all of them, at the second one.
      {"<c-for each=\"a, b, c, d, e, f, g, h, i, j, a in xs\"></c-for>",
       "Cannot define variable 'a' more than once in a '<c-for>' clause. Use a distinct name for each loop target.", 43,
       44},
      {"<c-for each=\"a, b, c, d, e, f, g, h, \uff41 in xs\"></c-for>",
       "Cannot define variable '\uff41' more than once in a '<c-for>' clause. Use a distinct name for each loop "
       "target.",
       37, 40},
      // A `c-for` attribute's clause, with and without a filter: one that is
      // no expression (the filter) gives the clause's error too.
      {"<p c-for=\"v, v in xs\"></p>",
       "Cannot define variable 'v' more than once in a '<c-for>' clause. Use a distinct name for each loop target.", 13,
       14},
      {"<p c-for=\"v, v in xs if v\"></p>",
       "Cannot define variable 'v' more than once in a '<c-for>' clause. Use a distinct name for each loop target.", 13,
       14},
      {"<li c-for=\"k, v in a for v in k if v\"></li>",
       "Cannot define variable 'v' more than once in a '<c-for>' clause. Use a distinct name for each loop target.", 25,
       26},
      {"<c-if cond=\"x\" c-bind=\"y\"></c-if>",
       "'c-bind' is not supported directly on '<c-if>'. Put the spread on an element or component inside it, or write "
       "control flow on the spread host (for example, '<div c-if=\"...\" c-bind=\"...\">').",
       15, 25},
      {"<c-fill data=\"a.b\"></c-fill>",
       "Invalid <c-fill> data binding. Use a variable name or one-level destructuring such as '{ root_attrs, "
       "table_attrs as inner_table_attrs, **rest }'.",
       14, 17},
      {"<c-fill data=\"{ **rest, a }\"></c-fill>",
       "The '**rest' binding must be the last item in a <c-fill> data binding.", 18, 22},
      {"<c-fill data=\"{ a, a }\"></c-fill>",
       "Cannot read slot-data field 'a' more than once in a <c-fill> data binding.", 19, 20},
      {"<c-fill data=\"{ a as x, b as x }\"></c-fill>",
       "Cannot define variable 'x' more than once in a <c-fill> data binding.", 29, 30},
      {"<c-fill data=\"{ x, **x }\"></c-fill>", "Cannot define variable 'x' more than once in a <c-fill> data binding.",
       21, 22},
      {"<c-fill data=\"None\"></c-fill>", "<c-fill> data bindings require valid Python identifiers, got \"None\".", 14,
       18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = parse_template(c.input);
    // Leaves the whole test at the first input that parses, as error() below needs a failed
    // result. Later cases are then not checked in that run.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(test_support::short_message(r.error()), c.message);
    ParseDiagnostic d = to_parse_diagnostic(r.error());
    EXPECT_EQ(d.start_index, c.start);
    EXPECT_EQ(d.end_index, c.end);
  }
}

// Languages whose provider refuses the request make the parser place a provider's error in the
// source. Each input has a different host for the expression: an interpolation, an 'each' clause
// and an attribute value.
TEST(ParseAttributes, ProviderRefusalsArePlacedAtTheExpression) {
  auto r = parse_template("<p>{{ x }}</p>", lang::Lang::JavaScript);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(test_support::short_message(r.error()),
            "Failed to parse expression: JavaScript/TypeScript expression parsing is not yet implemented");
  ParseDiagnostic d = to_parse_diagnostic(r.error());
  EXPECT_EQ(d.start_index, 6u);  // the python_expr span, "x "
  EXPECT_EQ(d.end_index, 8u);

  auto each = parse_template("<c-for each=\"x in xs\"></c-for>", lang::Lang::Go);
  ASSERT_FALSE(each.ok());
  EXPECT_EQ(test_support::short_message(each.error()),
            "Failed to parse 'each' attribute: Go for-loop variable extraction is not yet implemented. Expressions use "
            "Expr or CEL-Go syntax, not raw Go code.");
  // The clause begins right after the 13 bytes of `<c-for each="`, so the error points at the
  // clause and not at the attribute's name.
  EXPECT_EQ(to_parse_diagnostic(each.error()).start_index, 13u);

  // An attribute expression is located at its inner value, even when empty.
  auto empty = parse_template("<p c-x=\"\"></p>", lang::Lang::Php);
  ASSERT_FALSE(empty.ok());
  // The opening quote is byte 7, so the empty inner value sits at 8 and the range has no width.
  EXPECT_EQ(to_parse_diagnostic(empty.error()).start_index, 8u);
  EXPECT_EQ(to_parse_diagnostic(empty.error()).end_index, 8u);
}

TEST(ParseAttributes, FillDataBindings) {
  const std::string whole_source = "<c-card><c-fill name=\"row\" data=\"item\"></c-fill></c-card>";
  Template whole = parse_ok(whole_source);
  const auto& n = fill_in(whole);
  // Index 1 is the data attribute because `name` is written first. value() throws if no pattern
  // was parsed.
  const auto& p = n.start_tag.attrs.at(1).fill_data_pattern.value();
  EXPECT_EQ(p.token.content, "item");
  ASSERT_TRUE(p.whole.has_value());
  EXPECT_EQ(p.whole->start_index, whole_source.find("item"));
  EXPECT_EQ(names(n.introduced_variables), (std::vector<std::string>{"item"}));

  Template destructure = parse_ok("<c-card><c-fill name=\"row\" data=\"{ a, b as c, **rest }\"></c-fill></c-card>");
  const auto& dn = fill_in(destructure);
  const auto& dp = dn.start_tag.attrs.at(1).fill_data_pattern.value();
  ASSERT_EQ(dp.fields.size(), 2u);
  // A field without "as" uses one token for both the slot-data name and the variable, so source
  // and target are equal in position as well as in text.
  EXPECT_EQ(dp.fields[0].source, dp.fields[0].target);
  EXPECT_EQ(dp.fields[1].source.content, "b");
  EXPECT_EQ(dp.fields[1].target.content, "c");
  EXPECT_EQ(dp.rest->content, "rest");
  // Only targets become variables: "b as c" brings in c and not b, and the rest name follows the
  // fields.
  EXPECT_EQ(names(dn.introduced_variables), (std::vector<std::string>{"a", "c", "rest"}));

  struct Order {
    const char* input;
    std::vector<std::string> introduced;
  };
  // Names come in the order the attributes are written, so a fallback before data gives f and then
  // d. A c-bind drops the data name written before it, while a fallback written after it stays. A
  // bare data attribute binds nothing.
  const Order orders[] = {
      {"<c-card><c-fill name=\"s\" fallback=\"f\" data=\"d\"></c-fill></c-card>", {"f", "d"}},
      {"<c-card><c-fill data=\"d\" c-bind=\"x\" fallback=\"f\"></c-fill></c-card>", {"f"}},
      {"<c-card><c-fill data=\"d\" c-bind=\"x\"></c-fill></c-card>", {}},
      {"<c-card><c-fill name=\"s\" data></c-fill></c-card>", {}},
      // Full-width and ASCII targets are one variable, but two fields; the
      // variable is bound under the name Python reads.
      {"<c-card><c-fill name=\"s\" data=\"{ \xEF\xBD\x81, a as b }\"></c-fill></c-card>", {"a", "b"}},
  };
  for (const auto& o : orders) {
    SCOPED_TRACE(o.input);
    Template t = parse_ok(o.input);
    if (t.elements.empty()) continue;
    EXPECT_EQ(names(fill_in(t).introduced_variables), o.introduced);
  }
  // Without "as b" both fields bind the variable a, since the full-width letter normalizes to it.
  // The last case above passes because its two targets differ.
  auto twice = parse_template("<c-card><c-fill name=\"s\" data=\"{ \xEF\xBD\x81, a }\"></c-fill></c-card>");
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(test_support::short_message(twice.error()),
            "Cannot define variable 'a' more than once in a <c-fill> data binding.");

  // A binding name on a later line keeps its own column.
  Template lines = parse_ok("\n\n<c-card><c-fill   data=\"{ ab,\n  cd }\" name=s></c-fill></c-card>");
  // The leading line feeds form a text element, so the card is element 1 and not 0.
  const auto& card = std::get<NodeWithBody>(lines.elements.at(1).as_node().v);
  const auto& fields = card.body.elements.at(0).as_node().start_tag().attrs.at(0).fill_data_pattern.value().fields;
  EXPECT_EQ(fields[0].source.line_col, (LineCol{3, 27}));
  EXPECT_EQ(fields[1].source.line_col, (LineCol{4, 3}));
}

TEST(ParseAttributes, LoopClausesAndConditions) {
  Template t = parse_ok("<c-for each=\"x in xs for y in x if y > limit\">{{ y }}</c-for>");
  const auto& n = t.elements.at(0).as_node();
  EXPECT_EQ(names(n.introduced_variables()), (std::vector<std::string>{"x", "y"}));
  const auto& each = n.start_tag().attrs[0];
  EXPECT_EQ(each.kind, HtmlAttrKind::Expression);
  // A name bound by an earlier part of the clause is not a use: x in "for y in x" and y in the
  // filter are left out, while xs and limit come from outside. The offset of xs is the clause's
  // start, 13, plus the 5 bytes of "x in ".
  EXPECT_EQ(names(each.used_variables), (std::vector<std::string>{"xs", "limit"}));
  EXPECT_EQ(each.used_variables[0].start_index, 18u);

  Template cond = parse_ok("<c-if cond=\"x\"></c-if><c-elif cond=\"a and b\"></c-elif>");
  EXPECT_EQ(cond.elements.at(1).as_node().start_tag().attrs[0].kind, HtmlAttrKind::Expression);
  EXPECT_EQ(names(cond.elements.at(1).as_node().start_tag().attrs[0].used_variables),
            (std::vector<std::string>{"a", "b"}));

  // c-bind refusal is only for control-flow tags and c-raw.
  parse_ok("<div c-if=\"a\" c-bind=\"b\"></div><c-card><c-fill c-bind=\"b\"></c-fill></c-card>");

  // The attribute form takes the clauses the tag form takes, a filter too.
  Template filtered = parse_ok("<li c-for=\"x in xs if x.ok # n\n\">{{ x }}</li>");
  const auto& li = filtered.elements.at(0).as_node();
  // The filter reads x.ok, but x is the loop's own target, so xs is the only variable used.
  EXPECT_EQ(names(li.introduced_variables()), (std::vector<std::string>{"x"}));
  const auto& loop = li.start_tag().attrs[0];
  EXPECT_EQ(loop.kind, HtmlAttrKind::Expression);
  EXPECT_EQ(names(loop.used_variables), (std::vector<std::string>{"xs"}));
  ASSERT_EQ(loop.comments.size(), 1u);
  // The line feed ends the comment and is not part of its token. The clause starts at byte 11 and
  // the hash stands 16 bytes into it, which gives offset 27 and column 28.
  EXPECT_EQ(loop.comments[0].token.content, "# n");
  EXPECT_EQ(loop.comments[0].token.start_index, 27u);
  EXPECT_EQ(loop.comments[0].token.line_col, (LineCol{1, 28}));
}

TEST(ParseAttributes, VoidElementsKeepTheirAttributeComments) {
  // Both closings of a void element are tried. The template comment between attributes and the
  // Python comment inside the expression must both reach the template's list, in source order.
  for (const char* text : {"<img {# t #} c-src=\"u # n\">", "<img {# t #} c-src=\"u # n\"/>"}) {
    SCOPED_TRACE(text);
    Template t = parse_ok(text);
    ASSERT_EQ(t.comments.size(), 2u);
    EXPECT_EQ(t.comments[0].token.content, "{# t #}");
    EXPECT_EQ(t.comments[1].token.content, "# n");
  }
}

// Values that hold a template have their tokens placed by the complete source and not by the
// fragment. Offsets are compared with find(), so each searched word must occur first where the
// variable is.
TEST(ParseAttributes, NestedTemplatesArePlacedInTheCompleteSource) {
  const std::string source = "<div>\n  <c-a c-head=\"<>{{ first }}\n{{ second }}</>\"></c-a></div>";
  Template t = parse_ok(source);
  const auto& div = std::get<NodeWithBody>(t.elements.at(0).as_node().v);
  // Element 0 of the div's body is the line feed and indentation, so the component is element 1.
  const auto& attr = div.body.elements.at(1).as_node().start_tag().attrs[0];
  ASSERT_EQ(attr.used_variables.size(), 2u);
  const Token& first = attr.used_variables[0];
  EXPECT_EQ(first.start_index, source.find("first"));
  EXPECT_EQ(first.line_col, (LineCol{2, 21}));
  const Token& second = attr.used_variables[1];
  EXPECT_EQ(second.start_index, source.find("second"));
  EXPECT_EQ(second.line_col, (LineCol{3, 4}));

  // A fragment inside a fragment places its tokens in the complete source.
  const std::string twice = "<p c-a=\"<><q c-b='<>{{ deep }}</>'></q></>\"></p>";
  Template n = parse_ok(twice);
  const auto& outer = n.elements.at(0).as_node().start_tag().attrs[0];
  ASSERT_EQ(outer.used_variables.size(), 1u);
  EXPECT_EQ(outer.used_variables[0].start_index, twice.find("deep"));
  // The source is one line of ASCII, so the column is the byte offset plus one.
  EXPECT_EQ(outer.used_variables[0].line_col.column, twice.find("deep") + 1);

  // Errors inside a nested template point into the complete source.
  auto bad = parse_template("<p c-a=\"<><q></>\"></p>");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(test_support::short_message(bad.error()), "Unclosed tag <q>: expected </q> before end of template");
  // The fragment starts at byte 8 and its opening "<>" takes two bytes, which puts the unclosed
  // tag at 10.
  EXPECT_EQ(to_parse_diagnostic(bad.error()).start_index, 10u);
}

// A slot inside an attribute's template is listed beside those in the body, and first here because
// the start tag comes before the body.
TEST(ParseAttributes, SlotsOfNestedTemplatesReachTheTemplate) {
  Template t = parse_ok("<c-a c-v=\"<><c-slot name='s1'/></>\"><c-slot name=\"s2\"/></c-a>");
  ASSERT_EQ(t.slots.size(), 2u);
  EXPECT_EQ(t.slots[0].token.content, "s1");
  EXPECT_EQ(t.slots[1].token.content, "s2");
}

}  // namespace
}  // namespace velto::template_parser
