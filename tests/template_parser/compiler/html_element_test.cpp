// HTML elements: static markup, the switch to one ElementAttrsNode call,
// meta attributes, closing forms, and the attribute constructor calls.
#include "compile_support.h"

namespace velto::template_parser::compiler::test {
namespace {

// Compiles parsed HTML elements and compares the rendered item list as text. A table row pairs a
// template with its exact output: a start tag with nothing dynamic joins the surrounding literal,
// while one dynamic attribute turns the whole attribute list into a call and cuts the literal in
// two. The tests after the table take an attribute of the parsed tree by reference, change its
// tokens or drop its value, and compile again. Such an edit stays in the tree, so later checks on
// that tree build on it.
class HtmlElementTest : public CompileCaseTest {};

TEST_P(HtmlElementTest, CompilesToItems) { expect_compiled(); }

// Positions in the expected calls are half-open offsets into the template. With id="a" and
// c-title="t" on a p tag, the tag covers 0 to 22, id 3 to 9 and c-title 10 to 21; the closing
// bracket at 21 belongs to the tag's span but is written by the literal after the call.
INSTANTIATE_TEST_SUITE_P(
    Markup, HtmlElementTest,
    ::testing::Values(
        // Space between attributes shrinks to one blank, space before ">"
        // goes, an empty value leaves the bare key, the end tag is rebuilt.
        Case{"static_attributes_as_written", "<a  href=\"/x\"   title=''  hidden >t</a  >",
             R"(["""<a href=\"/x\" title hidden>t</a>""",])"},
        Case{"single_quotes_stay", "<p class='c'>x</p>", R"(["""<p class='c'>x</p>""",])"},
        Case{"self_closing_non_void_gets_end_tag", "<div/>", R"(["""<div></div>""",])"},
        Case{"self_closing_void", "<br/>", R"(["""<br/>""",])"},
        Case{"void_in_upper_case", "<BR/>", R"(["""<BR/>""",])"},
        // "/>" glued to an unquoted value would become part of the value.
        Case{"void_after_unquoted_value", "<img alt=\"a\" src=a.png>", R"(["""<img alt=\"a\" src=a.png />""",])"},
        Case{"void_after_quoted_value", "<img src='a.png'>", R"(["""<img src='a.png'/>""",])"},
        Case{"non_void_after_unquoted_value", "<p class=a></p>", R"(["""<p class=a></p>""",])"},
        Case{"end_tag_from_start_tag_name", "<Div></div>", R"(["""<Div></Div>""",])"},
        Case{
            "expression_attribute_makes_all_dynamic", "<p id=\"a\" c-title=\"t\">x</p>",
            R"(["""<p""", ElementAttrsNode(source, (0, 22,), (StaticHtmlAttr(source, (3, 9,), """id""", """a""", ()), )"
            R"(ExprHtmlAttr(source, (10, 21,), """c-title""", """t""", ("t",)),), ("t",)), """>x</p>""",])"},
        Case{
            "event_prefix_is_dynamic", "<b @c-click=\"go\"></b>",
            R"(["""<b""", ElementAttrsNode(source, (0, 17,), (StaticHtmlAttr(source, (3, 16,), """@c-click""", """go""", ()),), ()), """></b>""",])"},
        Case{
            "data_cev_prefix_in_any_case_is_dynamic", "<b DATA-CEV-x=\"1\"></b>",
            R"(["""<b""", ElementAttrsNode(source, (0, 18,), (StaticHtmlAttr(source, (3, 17,), """DATA-CEV-x""", """1""", ()),), ()), """></b>""",])"},
        Case{"capital_C_prefix_stays_static", "<b @C-click=\"go\"></b>", R"(["""<b @C-click=\"go\"></b>""",])"},
        Case{
            "meta_attributes_in_written_order_before_the_close", "<p #c-ignore #c-key=\"k\" id=\"i\">x</p>",
            R"(["""<p id=\"i\" data-velto-morph=\"ignore\"""", ElementKeyNode(ExprHtmlAttr(source, (13, 23,), """#c-key""", """k""", ("k",))), """>x</p>""",])"},
        Case{
            "unique_names_for_the_element_duplicates_per_attribute", "<p c-a=\"x + x\" c-b=\"y + x\"></p>",
            R"(["""<p""", ElementAttrsNode(source, (0, 27,), (ExprHtmlAttr(source, (3, 14,), """c-a""", """x + x""", ("x", "x",)), )"
            R"(ExprHtmlAttr(source, (15, 26,), """c-b""", """y + x""", ("y", "x",)),), ("x", "y",)), """></p>""",])"}),
    case_name);

TEST(HtmlElement, TemplateAttributeValue) {
  // The fragment's inner text when wrapped in "<>" and "</>", else the whole value.
  Template t = parsed("<p c-tip=\"<>hi</>\"></p>");
  // Has to be a reference: the edits below must reach the tree that compiled(t) reads.
  auto& attr = start_tag_of(first_node(t)).attrs[0];
  ASSERT_EQ(attr.kind, HtmlAttrKind::Template);
  EXPECT_EQ(
      compiled(t),
      R"(["""<p""", ElementAttrsNode(source, (0, 19,), (TemplateHtmlAttr(source, (3, 18,), """c-tip""", """hi""", ()),), ()), """></p>""",])");
  // Without the wrapper nothing is cut off, so the blanks at both ends must survive.
  attr.inner_value->content = " plain ";
  EXPECT_NE(compiled(t).find(R"("""c-tip""", """ plain """)"), std::string::npos);
  // A missing inner value gives an empty string here, where '#c-key' reports an error.
  attr.inner_value.reset();
  EXPECT_NE(compiled(t).find(R"("""c-tip""", """""")"), std::string::npos);
}

TEST(HtmlElement, AttributeWithoutValueIsTrue) {
  Template t = parsed("<p c-x=\"a\" data-cev-on></p>");
  // True keeps a bare attribute apart from one with an empty value. The offsets 11 to 22 cover the
  // key alone.
  EXPECT_NE(compiled(t).find(R"(StaticHtmlAttr(source, (11, 22,), """data-cev-on""", True, ()))"), std::string::npos)
      << compiled(t);
}

TEST(HtmlElement, MetaAttributeErrors) {
  struct ErrorCase {
    const char* key;
    // nullopt drops the attribute's inner value, while a string replaces its text; a blank string
    // must give the same error as no value.
    std::optional<std::string> inner;
    const char* message;
  };
  const ErrorCase cases[] = {
      {"#c-key", "  \t", "Internal error: '#c-key' reached the compiler without its expression value"},
      {"#c-key", std::nullopt, "Internal error: '#c-key' reached the compiler without its expression value"},
      {"#c-other", "x",
       "Internal error: unexpected '#c-*' attribute '#c-other' reached the compiler (the parser accepts only '#c-key' "
       "and '#c-ignore')"},
  };
  for (const auto& c : cases) {
    // Parsed anew in each pass, because the last pass may have removed the inner value that this
    // one writes to.
    Template t = parsed("<p #c-key=\"k\">x</p>");
    auto& attr = start_tag_of(first_node(t)).attrs[0];
    attr.key.content = c.key;
    if (c.inner) attr.inner_value->content = *c.inner;
    else attr.inner_value.reset();
    // A failed compile also comes back as text, so one string comparison checks both that it
    // failed and why.
    EXPECT_EQ(compiled(t), std::string("error 0: ") + c.message) << c.key;
  }
}

TEST(HtmlElement, UsedNamesAreNormalizedToFormC) {
  // "e" + combining acute (decomposed) and the precomposed letter are one
  // name in Form C; the attribute call keeps the names as recorded.
  Template t = parsed("<p c-a=\"x\"></p>");
  auto& attr = start_tag_of(first_node(t)).attrs[0];
  // The zero positions do not matter, since used names are written without their spans. Two
  // spellings go in; the attribute's tuple must show both and the element's tuple one.
  attr.used_variables = {Token{"e\xCC\x81", 0, 0, {}}, Token{"\xC3\xA9", 0, 0, {}}};
  EXPECT_NE(compiled(t).find("(\"e\xCC\x81\", \"\xC3\xA9\",)),), (\"\xC3\xA9\",))"), std::string::npos) << compiled(t);
}

}  // namespace
}  // namespace velto::template_parser::compiler::test
