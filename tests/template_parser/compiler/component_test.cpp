// Component tags, slots and fills, and the c-element / c-component
// resolutions.
#include <functional>

#include "compile_support.h"

namespace velto::template_parser::compiler::test {
namespace {

// Checks how component, slot, fill, c-element and c-component tags compile, by comparing the
// rendered item list as text. The table covers templates that parse as written; the tests after it
// parse a valid template, edit its tree and compile the result. Such edits change names, kinds or
// flags but leave positions alone, so expected ranges still describe the original input. In the
// errors expected here, kind 0 goes with "Internal error" messages and kind 1 with faults in the
// template's own content.
class ComponentTest : public CompileCaseTest {};

TEST_P(ComponentTest, CompilesToItems) { expect_compiled(); }

// A ComponentNode shows its range, attributes, body, used variables, lower-case name and whether
// it contains fills; a metadata tuple follows only when there is metadata. In that tuple the key
// comes before the morph entry even if #c-ignore was written first. For the first row, <c-Card
// a="1"/> is 15 characters long, hence (0, 15,). In the binding { x, y as z, **r } the introduced
// names are x, z and r, since y is only the source field for z.
INSTANTIATE_TEST_SUITE_P(
    Components, ComponentTest,
    ::testing::Values(
        Case{
            "name_in_lower_case_self_closing_empty_body", "<c-Card a=\"1\"/>",
            R"([ComponentNode(source, (0, 15,), (StaticHtmlAttr(source, (8, 13,), """a""", """1""", ()),), [], (), """card""", False),])"},
        Case{"metadata_order_is_fixed", "<c-card #c-ignore #c-key=\"k\">x</c-card>",
             R"([ComponentNode(source, (0, 39,), (), ["""x""",], ("k",), """card""", False, ("range", )"
             R"(("key", ExprHtmlAttr(source, (18, 28,), """#c-key""", """k""", ("k",)),), ("morph", "ignore",),)),])"},
        Case{"ignore_only", "<c-card #c-ignore/>",
             R"([ComponentNode(source, (0, 19,), (), [], (), """card""", False, ("range", ("morph", "ignore",),)),])"},
        Case{
            "fill_and_contains_fills", "<c-card><c-fill name=\"a\" data=\"d\">{{ d }}</c-fill></c-card>",
            R"([ComponentNode(source, (0, 59,), (), [FillNode(source, (8, 50,), (StaticHtmlAttr(source, (16, 24,), """name""", """a""", ()), )"
            R"(StaticHtmlAttr(source, (25, 33,), """data""", """d""", ()),), [ExprNode(source, (34, 41,), """d """, ("d",)),], (), ("d",)),], (), """card""", True),])"},
        Case{
            "fill_binding_fields", "<c-card><c-fill name=\"a\" data=\"{ x, y as z, **r }\">{{ z }}</c-fill></c-card>",
            R"([ComponentNode(source, (0, 76,), (), [FillNode(source, (8, 67,), (StaticHtmlAttr(source, (16, 24,), """name""", """a""", ()), )"
            R"(StaticHtmlAttr(source, (25, 50,), """data""", FillDataBinding((("x", "x",), ("y", "z",),), "r"), ()),), )"
            R"([ExprNode(source, (51, 58,), """z """, ("z",)),], (), ("x", "z", "r",)),], (), """card""", True),])"},
        Case{
            "slot", "<c-slot name=\"s\" c-bind=\"v\">x</c-slot>",
            R"([SlotNode(source, (0, 38,), (StaticHtmlAttr(source, (8, 16,), """name""", """s""", ()), ExprHtmlAttr(source, (17, 27,), """c-bind""", """v""", ("v",)),), ["""x""",], ("v",), ()),])"},
        Case{"element_with_static_is_is_that_element",
             "<c-element is=\"section\" id=\"s\">b</c-element>|<section id=\"s\">b</section>",
             R"(["""<section id=\"s\">b</section>|<section id=\"s\">b</section>""",])"},
        Case{"element_is_in_any_case", "<c-Element IS=\"P\"/>", R"(["""<P></P>""",])"},
        Case{"element_void_with_blank_body", "<c-element is=\"br\">  </c-element>", R"(["""<br/>""",])"},
        Case{"element_void_with_children", "<c-element is=\"br\">t</c-element>",
             "error 1: <c-element>: void element 'br' cannot have children"},
        Case{"element_invalid_name", "<c-element is=\"my tag\"></c-element>",
             "error 1: <c-element>: my tag is not a valid HTML tag name"},
        Case{
            "element_dynamic_is_stays_a_component", "<c-element c-is=\"t\" #c-ignore/>",
            R"([ComponentNode(source, (0, 31,), (ExprHtmlAttr(source, (11, 19,), """c-is""", """t""", ("t",)),), [], ("t",), """element""", False, ("element", ("morph", "ignore",),)),])"},
        Case{
            "element_with_bind_stays_a_component", "<c-element is=\"p\" c-bind=\"b\"/>",
            R"([ComponentNode(source, (0, 30,), (StaticHtmlAttr(source, (11, 17,), """is""", """p""", ()), ExprHtmlAttr(source, (18, 28,), """c-bind""", """b""", ("b",)),), [], ("b",), """element""", False),])"},
        Case{
            "component_is_names_the_component", "<c-component is=\"Card\" x=\"1\"/>",
            R"([ComponentNode(source, (0, 30,), (StaticHtmlAttr(source, (23, 28,), """x""", """1""", ()),), [], (), """card""", False),])"}),
    case_name);

// Trees the parser no longer builds itself: an accepted template, changed.
TEST(Component, ChangedTrees) {
  // Each edit receives a freshly parsed tree, so changes cannot carry over to the next row.
  struct EditCase {
    const char* input;
    std::function<void(Template&)> edit;
    const char* expected;
  };
  // With a capital C the name is no component, so C-card is written out as plain markup with a
  // closing tag. Setting contains_fills keeps a c-element a component call even though its is
  // value is static.
  const EditCase cases[] = {
      {"<x-card/>", [](Template& t) { start_tag_of(first_node(t)).name.content = "C-card"; },
       R"(["""<C-card></C-card>""",])"},
      {"<c-element is=\"p\"/>",
       [](Template& t) {
         // The quoted value and the inner value are separate tokens, so both are emptied to keep
         // them in agreement. An empty is names no element: the tag stays a component call and the
         // attribute is rendered as True.
         auto& is = start_tag_of(first_node(t)).attrs.at(0);
         is.value->content = "\"\"";
         is.inner_value->content = "";
       },
       R"([ComponentNode(source, (0, 19,), (StaticHtmlAttr(source, (11, 17,), """is""", True, ()),), [], (), """element""", False),])"},
      {"<c-element is=\"p\">x</c-element>",
       [](Template& t) { std::get<NodeWithBody>(first_node(t).v).contains_fills = true; },
       R"([ComponentNode(source, (0, 31,), (StaticHtmlAttr(source, (11, 17,), """is""", """p""", ()),), ["""x""",], (), """element""", True),])"},
      {"<c-card x=\"Card\"/>",
       [](Template& t) {
         auto& tag = start_tag_of(first_node(t));
         tag.name.content = "c-component";
         // On c-component only the exact key "is" names the target. With "IS" the call keeps the
         // name "component" and the attribute is passed along as an ordinary one.
         tag.attrs.at(0).key.content = "IS";
       },
       R"([ComponentNode(source, (0, 18,), (StaticHtmlAttr(source, (8, 16,), """IS""", """Card""", ()),), [], (), """component""", False),])"},
  };
  for (const auto& c : cases) {
    Template t = parsed(c.input);
    c.edit(t);
    EXPECT_EQ(compiled(t), c.expected) << c.input;
  }
}

TEST(Component, WholeDataBindingIsNormalized) {
  Template t = parsed("<c-card><c-fill name=\"a\" data=\"d\">x</c-fill></c-card>");
  auto& fill = first_node(std::get<NodeWithBody>(first_node(t).v).body);
  // The fill's attributes are in source order, so index 1 is data.
  auto& data = start_tag_of(fill).attrs[1];
  // The plain form data="d" binds everything to one name, which is held in whole; the edit below
  // needs it to be present.
  ASSERT_TRUE(data.fill_data_pattern && data.fill_data_pattern->whole);
  // Only the pattern's token changes, while the attribute's own value still reads "d". The output
  // must therefore be rendered from the pattern, with e plus U+0301 composed into the single
  // character U+00E9.
  data.fill_data_pattern->whole->content = "e\xCC\x81";  // decomposed
  EXPECT_NE(compiled(t).find("\"\"\"data\"\"\", \"\"\"\xC3\xA9\"\"\""), std::string::npos) << compiled(t);
}

TEST(Component, HandBuiltMetadataErrors) {
  struct ErrorCase {
    const char* input;
    const char* key;  // given to the second attribute
    const char* message;
  };
  // Each row changes the second attribute. The first two turn it into a repeat of the first, the
  // third gives it an unknown metadata key, and the last puts metadata on a slot, where it reaches
  // the ordinary attribute path and gets a different message.
  const ErrorCase cases[] = {
      {"<c-card #c-key=\"a\" #c-ignore/>", "#c-key", "Internal error: duplicate '#c-key' metadata on component tag"},
      {"<c-card #c-ignore #c-key=\"a\"/>", "#c-ignore",
       "Internal error: duplicate '#c-ignore' metadata on component tag"},
      {"<c-card #c-key=\"a\" #c-ignore/>", "#c-x",
       "Internal error: unexpected '#c-*' attribute '#c-x' on component tag"},
      {"<c-slot name=\"a\" x=\"b\"/>", "#c-ignore",
       "Internal error: '#c-*' attribute '#c-ignore' reached ordinary attribute compilation"},
  };
  for (const auto& c : cases) {
    Template t = parsed(c.input);
    auto& attrs = start_tag_of(first_node(t)).attrs;
    ASSERT_EQ(attrs.size(), 2u) << c.input;
    attrs[1].key.content = c.key;
    // The kind must change along with the key: in the slot row the attribute was parsed as a plain
    // x, and a new name alone would not make it metadata.
    attrs[1].kind = HtmlAttrKind::Meta;
    EXPECT_EQ(compiled(t), std::string("error 0: ") + c.message) << c.input;
  }
}

TEST(Component, StaticAndDynamicIsTogether) {
  // The parser refuses the pair; a tree changed by hand reaches the compiler.
  const std::pair<const char*, const char*> cases[] = {
      {"<c-element is=\"p\" x=\"t\"/>", "error 1: <c-element> accepts either 'is' or 'c-is', not both"},
      {"<c-Element IS=\"p\" x=\"t\"/>", "error 1: <c-Element> accepts either 'is' or 'c-is', not both"},
      {"<c-component is=\"p\" x=\"t\"/>", "error 1: <c-component> accepts either 'is' or 'c-is', not both"},
  };
  for (const auto& [input, expected] : cases) {
    Template t = parsed(input);
    // Only the key is renamed, so the conflict is detected by name even though the attribute was
    // parsed as a static one. The message repeats the tag as written, including the capital in
    // c-Element.
    start_tag_of(first_node(t)).attrs.at(1).key.content = "c-is";
    EXPECT_EQ(compiled(t), expected) << input;
  }
  // On c-component only the exact keys count.
  Template t = parsed("<c-component is=\"p\" x=\"t\"/>");
  // Here "c-IS" is not recognized as the dynamic form, so there is no conflict and the tree
  // compiles.
  start_tag_of(first_node(t)).attrs.at(1).key.content = "c-IS";
  EXPECT_EQ(compiled(t).find("error"), std::string::npos) << compiled(t);
}

TEST(Component, BodyErrorComesBeforeMetadataErrors) {
  // The tree ends up with two faults: a void br with content in the body, and a second #c-ignore
  // on the card. Expecting the br error fixes the order in which body and metadata are compiled.
  Template t = parsed("<c-card #c-ignore x=\"1\"><c-element is=\"br\">x</c-element></c-card>");
  auto& second = start_tag_of(first_node(t)).attrs.at(1);
  second.key.content = "#c-ignore";
  second.kind = HtmlAttrKind::Meta;
  EXPECT_EQ(compiled(t), "error 1: <c-element>: void element 'br' cannot have children");
}

}  // namespace
}  // namespace velto::template_parser::compiler::test
