// What one planning run records: line breaks, start tags, comment places,
// script and style regions, verbatim bodies and protected ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template_formatter/format_passes.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

using template_parser::Comment;
using template_parser::Template;

// EXPECT_TRUE is used because the ASSERT macros need a function returning void. A parse failure is
// reported with the text, and the test then goes on to take the value out of the result.
Template parsed(const std::string& text) {
  auto t = template_parser::parse_template(text);
  EXPECT_TRUE(t.ok()) << text;
  return std::move(t.value());
}

// Plans `text` with the template parsed from that same text, so the plan's positions are byte
// offsets into the string the test wrote. The template is a temporary that is gone once planning
// returns, and a string made from a literal argument goes soon after, so what a test reads later
// has to be held by the plan itself.
StructuralPlan plan_of(const std::string& text) {
  auto plan = plan_structural_edits(text, parsed(text));
  // The error may only be read when there is one, hence the choice inside the message.
  EXPECT_TRUE(plan.ok()) << (plan.ok() ? "" : plan.error().message);
  return std::move(plan.value());
}

TEST(StructuralPlan, BlockBodyPlansThreeBreaks) {
  auto plan = plan_of("<div><p>a</p><p>b</p></div>");
  ASSERT_EQ(plan.line_breaks.size(), 3u);
  // Each triple is start, end and indent. The first paragraph covers bytes 5 to 13 and the second
  // 13 to 21, so the breaks fall before each paragraph at indent 2 and before the end tag at
  // indent 0. Start equals end because the source has no white space there: the break is inserted
  // and replaces nothing.
  const std::tuple<std::uint64_t, std::uint64_t, std::size_t> expected[] = {{5, 5, 2}, {13, 13, 2}, {21, 21, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plan.line_breaks[i].start, std::get<0>(expected[i]));
    EXPECT_EQ(plan.line_breaks[i].end, std::get<1>(expected[i]));
    EXPECT_EQ(plan.line_breaks[i].indent, std::get<2>(expected[i]));
  }
  // The same children inside a `span` get no breaks, so the element around them decides, not the
  // paragraphs.
  EXPECT_TRUE(plan_of("<span><p>a</p><p>b</p></span>").line_breaks.empty());
}

TEST(StructuralPlan, EmptyBodyRecordsItsEndTagOnTheStartTag) {
  // The name ends at 4, two blanks follow, ">" stands at 6 and the end tag covers 7 to 13. The
  // blanks lie between `name_end` and `delimiter_start`, and an empty body yields a layout entry
  // in place of line breaks.
  auto plan = plan_of("<div  ></div>");
  EXPECT_TRUE(plan.line_breaks.empty());
  ASSERT_EQ(plan.tag_layouts.size(), 1u);
  const StartTagLayout& layout = plan.tag_layouts[0];
  ASSERT_TRUE(layout.empty_body_end_tag.has_value());
  EXPECT_EQ(*layout.empty_body_end_tag, (Span{7, 13}));
  EXPECT_EQ(layout.name_end, 4u);
  EXPECT_EQ(layout.delimiter_start, 6u);
}

TEST(StructuralPlan, PlanningIsDeterministic) {
  // One text that gives several lists something to hold: comments, an attribute with loose
  // spacing, an expression to rewrite, a skipped element and a script body.
  const std::string text =
      "<div>\n{# a #}\n<p  x = \"1\">{{ a+b }}</p>{# fmt: skip #}<p>  b </p>\n<script>x</script></div>";
  auto a = plan_of(text);
  auto b = plan_of(text);
  // The sizes are asserted first because the loop indexes `b` with positions taken from `a`.
  ASSERT_EQ(a.line_breaks.size(), b.line_breaks.size());
  for (std::size_t i = 0; i < a.line_breaks.size(); ++i) {
    EXPECT_EQ(a.line_breaks[i].start, b.line_breaks[i].start);
    EXPECT_EQ(a.line_breaks[i].indent, b.line_breaks[i].indent);
  }
  // Rewrites are compared through `text_of`, each asked of its own plan, so it is the resulting
  // text that has to agree.
  ASSERT_EQ(a.expression_rewrites.size(), b.expression_rewrites.size());
  for (std::size_t i = 0; i < a.expression_rewrites.size(); ++i)
    EXPECT_EQ(a.text_of(a.expression_rewrites[i]), b.text_of(b.expression_rewrites[i]));
  EXPECT_EQ(a.protected_ranges, b.protected_ranges);
  EXPECT_EQ(a.verbatim_bodies, b.verbatim_bodies);
}

// One row of the table below. Comment and owner are given as text and located by searching, so a
// new row needs strings whose first occurrence is the intended one; the end tag row is the
// exception.
struct Association {
  const char* text;
  const char* comment;  // the comment's text, found in `text`
  AssociationKind kind;
  const char* owner;  // the owner's text, or nullptr
};

TEST(StructuralPlan, TemplateCommentsAreTiedToTheirOwners) {
  // The rows show line position deciding the tie. A comment on the line of the item before it
  // trails that item, while one that starts its own line leads the item after it. With two
  // comments in a row, only the one next to the element gets an owner. Without a neighbour in its
  // body or tag, a comment stands alone.
  const Association cases[] = {
      {"<p>a</p> {# c #}\n<p>b</p>", "{# c #}", AssociationKind::BodyTrailing, "<p>a</p>"},
      {"<div>\n  {# c #}\n  <p>b</p>\n</div>", "{# c #}", AssociationKind::BodyLeading, "<p>b</p>"},
      {"{# a #}\n{# c #}\n<p>x</p>", "{# a #}", AssociationKind::BodyStandalone, nullptr},
      {"{# a #}\n{# c #}\n<p>x</p>", "{# c #}", AssociationKind::BodyLeading, "<p>x</p>"},
      {"<div>{# c #}</div>", "{# c #}", AssociationKind::BodyStandalone, nullptr},
      {"<p a=\"1\" {# c #} b=\"2\"></p>", "{# c #}", AssociationKind::AttributeTrailing, "a=\"1\""},
      {"<p a=\"1\"\n {# c #} b=\"2\"></p>", "{# c #}", AssociationKind::AttributeLeading, "b=\"2\""},
      {"<p {# c #}></p>", "{# c #}", AssociationKind::TagStandalone, nullptr},
      {"<div></div {# c #}>", "{# c #}", AssociationKind::EndTag, "div"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.comment);
    const std::string text = c.text;
    auto plan = plan_of(text);
    // Inventory keys are byte spans plus a kind. In the first row the comment starts at 9 and is 7
    // bytes long, so the key is 9 to 16.
    const std::uint64_t start = text.find(c.comment);
    auto it = plan.comment_inventory.find(
        InventoryKey{start, start + std::string_view(c.comment).size(), CommentKind::TemplateComment});
    // Fatal, because the iterator is dereferenced right after.
    ASSERT_NE(it, plan.comment_inventory.end());
    EXPECT_EQ(it->second.association, c.kind);
    // A standalone comment must have no owner at all, not an empty span.
    if (!c.owner) {
      EXPECT_FALSE(it->second.owner.has_value());
      continue;
    }
    ASSERT_TRUE(it->second.owner.has_value());
    const std::string owner = c.kind == AssociationKind::EndTag ? "div" : c.owner;
    // An end tag comment is owned by the name in the end tag. In `<div></div {# c #}>` a forward
    // search would stop at the start tag's name at 1; searching from the back finds 7, giving the
    // span 7 to 10.
    const std::uint64_t owner_start = c.kind == AssociationKind::EndTag ? text.rfind(owner) : text.find(owner);
    EXPECT_EQ(*it->second.owner, (Span{owner_start, owner_start + owner.size()}));
  }
}

TEST(StructuralPlan, CommentsMissingFromTheParserInventoryFail) {
  {
    Template t = parsed("<p {# c #}></p>");
    // Emptying the inventory after parsing makes text and template disagree: the walk meets a
    // comment that the parser's list does not hold, and planning must fail instead of dropping it.
    t.comments = {};
    auto plan = plan_structural_edits("<p {# c #}></p>", t);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().message, "formatter comment association did not match the parser inventory");
  }
  {
    // The same mismatch inside a template held by an attribute value, which is reported with a
    // message of its own.
    const std::string text = "<c-component is=\"x\" c-body=\"<>{# c #}<p>a</p></>\"></c-component>";
    Template t = parsed(text);
    t.comments = {};
    auto plan = plan_structural_edits(text, t);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().message, "formatter attribute comment did not match the parser inventory");
  }
  {
    // A comment the walk never reaches: inside a static attribute value.
    const std::string text = "<p title=\"{# x #}\"></p>";
    Template t = parsed(text);
    Comment extra;
    extra.token.content = "{# x #}";
    // The value's opening quote is at 9, so the seven bytes of `{# x #}` cover 10 to 17. This is
    // the opposite mismatch: the list holds a comment that the walk does not tie to anything.
    extra.token.start_index = 10;
    extra.token.end_index = 17;
    std::vector<Comment> comments = t.comments.to_vector();
    comments.push_back(extra);
    t.comments = comments;
    auto plan = plan_structural_edits(text, t);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().message, "formatter could not associate 1 template comment(s)");
    // Now the content differs from the bytes at 10 to 17. The comment is still out of the walk's
    // reach, yet the span message is the one reported, so the check against the source comes
    // before the count of comments left over.
    comments.back().token.content = "{# y #}";
    t.comments = comments;
    plan = plan_structural_edits(text, t);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().message, "comment span does not match its source content");
    EXPECT_EQ(plan.error().range, (ByteRange{10, 17}));
  }
}

TEST(StructuralPlan, ScriptAndStyleRegionsAndVerbatimBodies) {
  // The rows fix how `type` is read: letter case does not matter, a blank value counts as
  // JavaScript, and a value holding an expression is unsupported because its language is not known
  // while planning.
  struct Case {
    const char* text;
    EmbeddedTag tag;
    EmbeddedLanguage language;
  } cases[] = {
      {"<script>x</script>", EmbeddedTag::Script, EmbeddedLanguage::JavaScript},
      {"<script type=\"Text/JavaScript\">x</script>", EmbeddedTag::Script, EmbeddedLanguage::JavaScript},
      {"<script type=\"  \">x</script>", EmbeddedTag::Script, EmbeddedLanguage::JavaScript},
      {"<script type=\"module\">x</script>", EmbeddedTag::Script, EmbeddedLanguage::JavaScript},
      {"<script type=\"application/x-javascript\">x</script>", EmbeddedTag::Script, EmbeddedLanguage::JavaScript},
      {"<script type=\"text/typescript\">x</script>", EmbeddedTag::Script, EmbeddedLanguage::Unsupported},
      {"<script type=\"application/json\">x</script>", EmbeddedTag::Script, EmbeddedLanguage::Unsupported},
      {"<script type=\"{{ kind }}\">x</script>", EmbeddedTag::Script, EmbeddedLanguage::Unsupported},
      {"<STYLE type=\"TEXT/CSS\">x</STYLE>", EmbeddedTag::Style, EmbeddedLanguage::Css},
      {"<style type=\"text/less\">x</style>", EmbeddedTag::Style, EmbeddedLanguage::Unsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto plan = plan_of(c.text);
    ASSERT_EQ(plan.embedded_regions.size(), 1u);
    EXPECT_EQ(plan.embedded_regions[0].tag, c.tag);
    EXPECT_EQ(plan.embedded_regions[0].language, c.language);
    // The body is recorded as written for unsupported languages too, so recognising the language
    // is not a condition for keeping it.
    ASSERT_EQ(plan.verbatim_bodies.size(), 1u);
    EXPECT_EQ(plan.verbatim_bodies[0], "x");
  }
  auto expression = plan_of("<div>\n  <script>  {{ x }} </script>\n</div>");
  ASSERT_EQ(expression.embedded_regions.size(), 1u);
  const EmbeddedRegion& region = expression.embedded_regions[0];
  EXPECT_TRUE(region.has_expression_child);
  EXPECT_EQ(region.indent, 2u);
  // The script's start tag covers 8 to 16. The body is two blanks, the seven bytes of `{{ x }}`
  // and one blank, ten bytes in all, and so ends at 26.
  EXPECT_EQ(region.body_start, 16u);
  EXPECT_EQ(region.body_end, 26u);
  EXPECT_EQ(expression.verbatim_bodies, std::vector<std::string>{"  {{ x }} "});
  EXPECT_TRUE(expression.expression_rewrites.empty());  // raw bodies keep their expressions as written
  auto textarea = plan_of("<textarea> a  b </textarea><pre>\n x</pre>");
  EXPECT_TRUE(textarea.embedded_regions.empty());
  // `textarea` and `pre` keep their bodies without being script or style regions. Bodies are
  // listed in document order, and the newline right after `<pre>` is part of the kept text.
  EXPECT_EQ(textarea.verbatim_bodies, (std::vector<std::string>{" a  b ", "\n x"}));
}

// A region knows whether a body kept as written holds it, through any depth
// and through templates in attribute values.
TEST(StructuralPlan, RegionsInsideKeptBodies) {
  struct Case {
    const char* text;
    // One flag per region, in document order. The last row has two scripts in its text but one
    // flag, since what stands inside a `textarea` makes no region.
    std::vector<bool> inside;
  } cases[] = {
      {"<div><script>a</script></div><pre><script>b</script></pre>", {false, true}},
      {"<pre><b><i><style>p{}</style></i></b></pre><style>q{}</style>", {true, false}},
      {"<p style=\"white-space: pre-line\"><script>a</script></p>", {true}},
      {"<pre><p c-x=\"<script>a</script>\"></p></pre><p c-x=\"<script>b</script>\"></p>", {true, false}},
      {"<script>a</script><textarea><script>b</script></textarea>", {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<bool> inside;
    // Looping over a member of the returned plan keeps the whole temporary plan alive until the
    // loop ends. An accessor returning a reference would not give that guarantee before C++23.
    for (const EmbeddedRegion& r : plan_of(c.text).embedded_regions) inside.push_back(r.inside_kept_body);
    EXPECT_EQ(inside, c.inside);
  }
}

TEST(StructuralPlan, SuppressionProtectsMergedRanges) {
  // "fmt: off" to the end of the body: the gap, the element's start tag
  // between name and ">", its body, its end tag before ">", the body end.
  auto off = plan_of("<p>a</p>{# fmt: off #} <p>b</p>");
  // The directive ends at 22, so the blank is 22 to 23. The second paragraph has its ">" at 25,
  // its body at 26 to 27 and the ">" of its end tag at 30, and the text ends at 31. Empty ranges
  // such as 25 to 25 still matter: they mark places where nothing may be inserted.
  const std::vector<ProtectedRange> expected = {
      {22, 23, false}, {25, 25, false}, {26, 27, false}, {30, 30, false}, {31, 31, false}};
  EXPECT_EQ(off.protected_ranges, expected);
  // Inside the disabled element: everything from its name to its ">", the body, and the end tag's name.
  auto skip = plan_of("<div>{# fmt: skip #}<p>a</p><p>b</p></div>");
  ASSERT_EQ(skip.protected_ranges.size(), 1u);
  // The directive covers 5 to 20 and the first paragraph 20 to 28, protected as one range. The
  // second paragraph, from 28 on, stays open to formatting. The last field is true here and false
  // for the ranges of "fmt: off".
  EXPECT_EQ(skip.protected_ranges[0], (ProtectedRange{20, 28, true}));
}

// Each item of a start tag carries its width in characters (whole, and its
// key and value) and whether it spans lines, counted in the document also
// for tags of nested templates.
TEST(StructuralPlan, StartTagItemsCarryTheirMeasures) {
  const struct Case {
    std::string text;
    std::string item;  // its text, found in `text` past the first "<"
    // Characters are code points, not bytes: `title="café"` takes 13 bytes and counts 12, with 5
    // for the key and 6 for the value including its quotes. A carriage return and a newline count
    // as two. An item without a value, such as `disabled` or a comment, reports 0 for both key and
    // value.
    std::size_t chars, key_chars, value_chars;
    // The two flags part when the break lies between key and value: `x =` followed by a newline
    // and `'a'` spans lines as a whole, but neither its key nor its value does.
    bool line_break, key_or_value_break;
  } cases[] = {
      {"<p title=\"caf\xC3\xA9\"></p>", "title=\"caf\xC3\xA9\"", 12, 5, 6, false, false},
      {"<p x  =  'a'></p>", "x  =  'a'", 9, 1, 3, false, false},
      {"<p x =\n'a'></p>", "x =\n'a'", 7, 1, 3, true, false},
      {"<p data-x=\"a\r\nb\"></p>", "data-x=\"a\r\nb\"", 13, 6, 6, true, true},
      {"<input disabled>", "disabled", 8, 0, 0, false, false},
      {"<p a=b\xE2\x82\xAC></p>", "a=b\xE2\x82\xAC", 4, 1, 2, false, false},
      {"<p {# two\nlines #} a='1'></p>", "{# two\nlines #}", 15, 0, 0, true, false},
      {"<c-card c-header=\"<> <b title='\xC3\xA9\xC3\xA9'>x</b> </>\"></c-card>", "title='\xC3\xA9\xC3\xA9'", 10, 5, 4,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StructuralPlan plan = plan_of(c.text);
    // The span is built from byte offsets and byte length, although the measures are in
    // characters. Looking the item up by span also works for the nested `b` tag, whose position
    // counts from the start of the document.
    const std::uint64_t start = c.text.find(c.item, 1);
    ASSERT_NE(start, std::string::npos);
    const StartTagItem* found = nullptr;
    for (const StartTagItem& item : plan.tag_items)
      if (item.attribute == Span{start, start + c.item.size()}) found = &item;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->chars, c.chars);
    EXPECT_EQ(found->line_break, c.line_break);
    EXPECT_EQ(found->key_chars, c.key_chars);
    EXPECT_EQ(found->value_chars, c.value_chars);
    EXPECT_EQ(found->key_or_value_break, c.key_or_value_break);
  }
}

// A 'fmt: skip' protects the first element (or attribute) after it that
// shows something, past blank text and other comments; two directives in a
// row protect the same one.
TEST(StructuralPlan, SkipDirectivesFindTheirTargets) {
  const struct Case {
    std::string text;
    std::vector<std::string> targets;  // each found once in `text`, in order
  } cases[] = {
      {"<div>{# fmt: skip #}<p>a</p> {# fmt: skip #}<p>b</p></div>", {"<p>a</p>", "<p>b</p>"}},
      {"{# fmt: skip #}{# fmt: skip #}<p>a</p>", {"<p>a</p>"}},
      {"<div>{# fmt: skip #} {# note #}\n<p>a</p> <i>b</i></div>", {"<p>a</p>"}},
      {"<p>x</p>{# fmt: skip #} text {# fmt: skip #} {{ y }}", {" text ", "{{ y }}"}},
      {"<p {# fmt: skip #} a='1' {# fmt: skip #} {# x #} b='2' c='3'></p>", {"a='1'", "b='2'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ProtectedRange> expected;
    for (const std::string& t : c.targets) {
      const std::uint64_t at = c.text.find(t);
      // In the first row the paragraphs cover 20 to 28 and 44 to 52. They must come out as two
      // ranges in this order, with the blank and the second directive between them left out.
      expected.push_back({at, at + t.size(), true});
    }
    EXPECT_EQ(plan_of(c.text).protected_ranges, expected);
  }
  // A directive with nothing after it in its body or start tag is an error: the search neither
  // turns back to the item before it nor leaves the element.
  for (const char* text : {"<div><p>a</p>{# fmt: skip #}</div>", "<p a='1' {# fmt: skip #}></p>"}) {
    auto plan = plan_structural_edits(text, parsed(text));
    ASSERT_FALSE(plan.ok()) << text;
    EXPECT_NE(plan.error().message.find("'fmt: skip'"), std::string::npos) << plan.error().message;
  }
}

TEST(StructuralPlan, NestedTemplateWithUnicodeSpaceAroundItsMarkers) {
  // The bytes C2 A0 are a no-break space in UTF-8. Standing before `<>`, it must not stop the
  // value from being taken as a nested template.
  const std::string text = "<c-component is=\"x\" c-body=\"\xC2\xA0<><p>a</p><p>b</p></>\"></c-component>";
  auto plan = plan_of(text);
  // The nested paragraphs are walked: one break between them at the element's indent + 4.
  ASSERT_EQ(plan.line_breaks.size(), 1u);
  EXPECT_EQ(plan.line_breaks[0].indent, 4u);
  // Break positions are offsets into the whole document, not into the attribute value.
  EXPECT_EQ(plan.line_breaks[0].start, text.find("<p>b"));
}

// As deep as the parser goes, with control tags classified all the way down.
TEST(StructuralPlan, DeepNestingIsWalkedWithoutRecursionLimits) {
  const std::size_t depth = template_parser::kMaxNodeDepth - 1;
  std::string text;
  // Even levels open `c-if` and odd levels open `div`, so the outermost element is a `c-if`.
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "<div>" : "<c-if cond=\"x\">";
  text += "{{ a+b }}";
  // The test-then-decrement form runs from depth - 1 down to 0 without an unsigned index wrapping,
  // and the same parity picks the end tag that matches each level.
  for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "</div>" : "</c-if>";
  auto plan = plan_of(text);
  // Every `cond` and the expression; the outer c-if lacks its else, so
  // nothing below it is laid out.
  EXPECT_EQ(plan.expression_rewrites.size(), depth / 2 + 2);
  EXPECT_EQ(plan.tag_layouts.size(), 1u);
}

TEST(StructuralPlan, TemplatesNestedInNestedTemplates) {
  // The inner component uses single quotes so that its attributes do not close the double-quoted
  // value around them.
  const std::string text =
      "<c-component is=\"x\" c-body=\"<><c-component is='y' c-body='<><p>{{ a+b }}</p><p>c</p></>'>"
      "</c-component></>\"></c-component>";
  auto plan = plan_of(text);
  ASSERT_EQ(plan.expression_rewrites.size(), 1u);
  // Two levels down, positions still refer to the outermost text, so a plain search in it gives
  // the expected offset.
  EXPECT_EQ(plan.expression_rewrites[0].start, text.find("{{"));
  ASSERT_EQ(plan.line_breaks.size(), 1u);
  EXPECT_EQ(plan.line_breaks[0].start, text.find("<p>c"));
}

}  // namespace
}  // namespace velto::template_formatter
