// Element lists: dispatch, literal merging, control-flow groups and the
// lowering of control-flow attributes.
#include "compile_support.h"

namespace velto::template_parser::compiler::test {
namespace {

// Checks how a list of sibling elements becomes output items: adjacent literal markup is merged
// into one string, and sibling control-flow tags are gathered into a single IfNode or ForNode.
// Control-flow attributes are lowered to the same nodes, wrapped around the element that carried
// them. Most tests compare rendered text; several first edit a parsed tree to reach states such as
// a continuation without an opener. The last test bounds the nesting that lowering may produce.
class ElementListTest : public CompileCaseTest {};

TEST_P(ElementListTest, CompilesToItems) { expect_compiled(); }

// Each branch shows its range, attributes, body and introduced variables, and the variables read
// by the whole group follow the branches. A lowered attribute is renamed to cond or each but keeps
// its source range: in <div c-if="ok" ...> it covers 5 to 14. When c-if and c-for share an element
// the IfNode is outermost, even if c-for is written first. The expression a + a lists the variable
// twice, because reads are not deduplicated.
INSTANTIATE_TEST_SUITE_P(
    Walk, ElementListTest,
    ::testing::Values(
        Case{"empty", "", "[]"},
        Case{"text_expr_text", "a{{ x }}b", R"(["""a""", ExprNode(source, (1, 8,), """x """, ("x",)), """b""",])"},
        Case{"static_element_merges_with_text", "<p>x</p>tail", R"(["""<p>x</p>tail""",])"},
        Case{"expression_keeps_duplicate_reads", "{{ a + a }}",
             R"([ExprNode(source, (0, 11,), """a + a """, ("a", "a",)),])"},
        Case{
            "if_elif_else_drops_space_between_branches",
            "<c-if cond=\"a\">A</c-if>\n  <c-elif cond=\"b\">B</c-elif>\n<c-else>C</c-else> \n",
            R"([IfNode(source, (((0, 23,), (ExprHtmlAttr(source, (6, 14,), """cond""", """a""", ("a",)),), ["""A""",], (),), )"
            R"(((26, 53,), (ExprHtmlAttr(source, (34, 42,), """cond""", """b""", ("b",)),), ["""B""",], (),), )"
            R"(((54, 72,), (), ["""C""",], (),),), ("a", "b",)), """ 
""",])"},
        Case{
            "for_then_empty", "<c-for each=\"i in xs\">{{ i }}</c-for><c-empty>none</c-empty>",
            R"([ForNode(source, (((0, 37,), (ExprHtmlAttr(source, (7, 21,), """each""", """i in xs""", ("xs",)),), )"
            R"([ExprNode(source, (22, 29,), """i """, ("i",)),], ("i",),), ((37, 60,), (), ["""none""",], (),),), ("xs",)),])"},
        Case{"if_attribute_becomes_a_branch", "<div c-if=\"ok\" class=\"c\">x</div>",
             R"([IfNode(source, (((0, 32,), (ExprHtmlAttr(source, (5, 14,), """cond""", """ok""", ("ok",)),), )"
             R"(["""<div class=\"c\">x</div>""",], (),),), ("ok",)),])"},
        Case{
            "if_wraps_for_on_one_element", "<li c-for=\"i in xs\" c-if=\"show\">{{ i }}</li>",
            R"([IfNode(source, (((0, 44,), (ExprHtmlAttr(source, (20, 31,), """cond""", """show""", ("show",)),), )"
            R"([ForNode(source, (((0, 44,), (ExprHtmlAttr(source, (4, 19,), """each""", """i in xs""", ("xs",)),), )"
            R"(["""<li>""", ExprNode(source, (32, 39,), """i """, ("i",)), """</li>""",], ("i",),),), ("xs",)),], (),),), ("xs", "show",)),])"},
        Case{
            "else_attribute_continues_an_if_attribute", "<div c-if=\"a\">A</div>\n<p c-else>B</p>",
            R"([IfNode(source, (((0, 21,), (ExprHtmlAttr(source, (5, 13,), """cond""", """a""", ("a",)),), ["""<div>A</div>""",], (),), )"
            R"(((22, 37,), (), ["""<p>B</p>""",], (),),), ("a",)),])"},
        Case{"raw_emits_its_texts_only", "<c-raw>{{ x }}<b></c-raw>", R"(["""{{ x }}<b>""",])"},
        Case{"raw_empty_emits_nothing", "a<c-raw></c-raw>b", R"(["""ab""",])"}),
    case_name);

TEST(ElementList, BlankTextsAfterTheLastBranchFollowTheCall) {
  // The space between branches is dropped; the space after the last one
  // stays, after the call, and merges with the next markup.
  const std::string out =
      compiled(std::string_view("<c-for each=\"i in xs\">a</c-for>\n\n<c-empty>b</c-empty>\n<p>x</p>"));
  // Compares only the tail, from the end of the ForNode on. If the marker is missing, find returns
  // npos and substr throws, so the test still fails.
  EXPECT_EQ(out.substr(out.find("),), (\"xs\",)),")),
            R"(),), ("xs",)), """
<p>x</p>""",])");
}

TEST(ElementList, TextEndsAGroup) {
  // The parser refuses a stray c-else; rename a second c-if into one.
  Template t = parsed("<c-if cond=\"a\">A</c-if>x<c-if cond=\"b\">C</c-if>");
  // The elements are the first c-if, the text "x" and the second c-if, so index 2 is the one to
  // rename.
  auto& second = t.elements.at(2).as_node();
  start_tag_of(second).name.content = "c-else";
  start_tag_of(second).attrs.clear();
  // The parsed node still records "b" from the removed cond attribute; without this reset it would
  // show up among the variables of the call.
  std::get<NodeWithBody>(second.v).used_variables = TokenList();
  // The text closes the group, so the c-else cannot join the IfNode and is compiled as a component
  // named "else". Its range (24, 47,) is still that of the second c-if.
  EXPECT_EQ(
      compiled(t),
      R"([IfNode(source, (((0, 23,), (ExprHtmlAttr(source, (6, 14,), """cond""", """a""", ("a",)),), ["""A""",], (),),), ("a",)), """x""", )"
      R"(ComponentNode(source, (24, 47,), (), ["""C""",], (), """else""", False),])");
}

TEST(ElementList, UnclaimedContinuationIsACallOfItsOwn) {
  Template t = parsed("<c-if cond=\"a\">A</c-if>");
  // Rename the opener: nothing opens a group any more.
  start_tag_of(first_node(t)).name.content = "c-elif";
  // Without an opener the tag is treated as a component named "elif", and cond becomes an ordinary
  // attribute of that call.
  EXPECT_EQ(
      compiled(t),
      R"([ComponentNode(source, (0, 23,), (ExprHtmlAttr(source, (6, 14,), """cond""", """a""", ("a",)),), ["""A""",], ("a",), """elif""", False),])");
}

TEST(ElementList, LoweringMovesLoopVariablesToTheForBranch) {
  Template t = parsed("<c-card c-for=\"item in items\" :c-item=\"item\"/>");
  const std::string out = compiled(t);
  // The ForNode branch introduces "item"; the component inside reads it but
  // introduces nothing, and the loop's own read ("items") moved out of it.
  EXPECT_NE(out.find(R"(], ("item",),),), ("items",)),])"), std::string::npos) << out;
  // The attribute :c-item compiles to a static one, so the call lists no used variables. The call
  // keeps the range of the whole original tag, 0 to 46, even though c-for was moved out of it.
  EXPECT_NE(
      out.find(
          R"(ComponentNode(source, (0, 46,), (StaticHtmlAttr(source, (30, 44,), """:c-item""", """item""", ()),), [], (), """card""", False))"),
      std::string::npos)
      << out;
}

TEST(ElementList, SelfClosingRawEmitsNothing) {
  Template t = parsed("a<c-raw>x</c-raw>b");
  Node& raw = first_node(t);
  NodeSelfClosing closed;
  // The start tag lives inside raw.v, so it has to be copied out before that variant is
  // overwritten.
  closed.start_tag = start_tag_of(raw);
  raw.v = std::move(closed);
  // The two texts must still merge into one literal, which shows that the raw tag leaves no empty
  // item between them.
  EXPECT_EQ(compiled(t), R"(["""ab""",])");
}

TEST(ElementList, MetaAttributeOnABranchIsAnInternalError) {
  Template t = parsed("<c-if cond=\"a\">A</c-if>");
  auto& tag = start_tag_of(first_node(t));
  // The key stays "cond", so the error depends on the attribute's kind and not on a "#c-" prefix.
  tag.attrs[0].kind = HtmlAttrKind::Meta;
  EXPECT_EQ(compiled(t), "error 0: Internal error: '#c-*' attribute 'cond' reached ordinary attribute compilation");
}

TEST(ElementList, ErrorInANestedBodyDropsEverything) {
  // By the time the inner c-if fails, the text "ok" and the opening div come before it in the
  // list; the result must still be the error alone, with no partial output.
  Template t = parsed("ok<div><c-if cond=\"a\">A</c-if></div>");
  auto& div = std::get<NodeWithBody>(first_node(t).v);
  start_tag_of(first_node(div.body)).attrs[0].kind = HtmlAttrKind::Meta;
  EXPECT_EQ(compiled(t), "error 0: Internal error: '#c-*' attribute 'cond' reached ordinary attribute compilation");
}

// A chain of nested nodes built by hand, each with `attrs_per_level`
// control-flow attributes, so lowering multiplies the nesting.
Template nested_chain(std::size_t levels, std::size_t attrs_per_level) {
  Template leaf;
  leaf.elements.push_back(TemplateElement{Text{Token{"x", 0, 1, {1, 1}}}});
  Template current = std::move(leaf);
  // Builds from the leaf outwards in a loop, each pass making the tree so far the body of a new
  // div.
  for (std::size_t i = 0; i < levels; ++i) {
    NodeWithBody n;
    n.start_tag.name.content = "div";
    for (std::size_t k = 0; k < attrs_per_level; ++k) {
      HtmlAttr a;
      // The same key is repeated on purpose: each occurrence is lowered to a wrapper of its own,
      // and c-else needs no value.
      a.key.content = "c-else";
      n.start_tag.attrs.push_back(a);
    }
    n.body = std::move(current);
    Template next;
    next.elements.push_back(TemplateElement{Node{std::move(n)}});
    current = std::move(next);
  }
  return current;
}

TEST(ElementList, NestingIsBoundedWithAClearError) {
  // 1000 levels of elements each wrapped twice stay within the limit.
  Template deep = nested_chain(1000, 2);
  // Compiled directly instead of through the helper, so the deep result is rendered as text only
  // if the assertion fails.
  auto ok = compile_elements(deep.elements);
  ASSERT_TRUE(ok.ok()) << describe(ok);
  // Many control-flow attributes per element: refused, not a stack overflow.
  Template deeper = nested_chain(200, 40);
  EXPECT_EQ(describe(compile_elements(deeper.elements)),
            "error 0: Internal error: the template nests deeper than 3000 levels");
}

}  // namespace
}  // namespace velto::template_parser::compiler::test
