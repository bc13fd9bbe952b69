// The walks over bodies: collected fills, fill siblings, only-fills bodies,
// control-flow order and variable scopes, on hand-built trees (also deeper
// than a parse would allow, since none of them may recurse).
#include <gtest/gtest.h>

#include "check_support.h"
#include "template_parser/checks/attach_node.h"
#include "template_parser/checks/element_tree.h"
#include "template_parser/checks/slots_and_fills.h"
#include "template_parser/checks/variable_scopes.h"

namespace velto::template_parser::validation::test {
namespace {

// Builds small element trees by hand and checks what the body walks and scope checks report about
// them. Checks that can fail return a status, which message_of turns into text, with an empty
// string for success, so expected messages are compared in full. Control-flow tags are transparent
// to the fill walks, which look through them, while other elements and fills close off their
// contents. The deep trees exceed the parser's depth limit and exercise the same functions as the
// small ones.
std::vector<TemplateElement> list(std::vector<TemplateElement> items) { return items; }

TEST(CollectFills, FlagsFollowControlFlowOnly) {
  // Built first and moved into the c-for below, giving fill C two enclosing control-flow tags.
  auto inner_if = with_body("c-if", {attr("cond", "a")}, list({fill("C")}));
  std::vector<TemplateElement> body;
  body.push_back(fill("A"));
  body.push_back(el(with_body("c-if", {attr("cond", "a")}, list({fill("B")}))));
  body.push_back(el(with_body("c-for", {attr("each", "x in y")}, list({el(std::move(inner_if))}))));
  // Contents of a plain element are not searched, so "hidden" must not be collected; the same goes
  // for a fill inside another fill, as in the next line.
  body.push_back(el(with_body("div", {}, list({fill("hidden")}))));
  body.push_back(el(with_body("c-fill", {attr("name", "D")}, list({fill("inner")}))));
  // A self-closing control-flow tag has no body to descend into and must simply be passed over.
  body.push_back(el(self_closing("c-else")));
  const auto fills = collect_fills(body);
  ASSERT_EQ(fills.size(), 4u);
  // Columns are the name, in_loop and nested. B sits in a c-if, so it is nested but not in a loop;
  // C sits in a c-if within a c-for, so both flags are set.
  const std::tuple<const char*, bool, bool> want[] = {
      {"A", false, false}, {"B", false, true}, {"C", true, true}, {"D", false, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fills[i].node->start_tag().attrs[0].inner_value->content, std::get<0>(want[i]));
    EXPECT_EQ(fills[i].in_loop, std::get<1>(want[i])) << i;
    EXPECT_EQ(fills[i].nested, std::get<2>(want[i])) << i;
  }
}

TEST(FillSiblings, OnlyFillsControlFlowAndBlankText) {
  struct Case {
    // Captureless lambdas convert to this plain function pointer, so each tree is built only when
    // its row runs.
    std::vector<TemplateElement> (*make)();
    const char* message;  // "" for success
  };
  const Case cases[] = {
      {[] {
         return list({fill("a"), el(with_body("p", {}, {}))});
       },
       "Tag '<p>' cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all "
       "other content must be inside the fills."},
      {[] {
         return list({fill("a"), expr("x")});
       },
       "Expression cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all "
       "other content must be inside the fills."},
      {[] {
         // Blank text is allowed beside fills, and blank includes the ideographic space U+3000,
         // not just ASCII whitespace.
         return list({fill("a"), text("\n\n \u3000")});
       },
       ""},
      {[] {
         // One visible character makes the whole text count as content, and the message for text
         // adds a hint that whitespace is permitted.
         return list({fill("a"), text(" x ")});
       },
       "Text cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all other "
       "content must be inside the fills (whitespace-only text is allowed for formatting)."},
      {[] {
         // Control-flow tags may stand beside fills, with or without a body, as long as what they
         // hold is acceptable too.
         return list({fill("a"), el(with_body("c-if", {}, list({fill("b")}))), el(self_closing("c-else"))});
       },
       ""},
      {[] {
         // The walk looks inside the c-if, so its span is reported as if it stood directly beside
         // the fill.
         return list({fill("a"), el(with_body("c-if", {}, list({el(with_body("span", {}, {}))})))});
       },
       "Tag '<span>' cannot appear next to '<c-fill>' tags. When a component body contains '<c-fill>' tags, all "
       "other content must be inside the fills."},
  };
  // The temporary tree lives until the end of the full expression, which covers both the check and
  // the reading of its message.
  for (const auto& c : cases) EXPECT_EQ(message_of(check_fill_siblings(c.make(), "")), c.message);
}

TEST(HoldsOnlyFills, NestedControlFlow) {
  Template t;
  // Blank text, a fill and control flow holding only further control flow all qualify; no fill is
  // needed inside the loop.
  t.elements = list({text(" "), fill("a"), el(with_body("c-for", {}, list({el(self_closing("c-if"))})))});
  EXPECT_TRUE(holds_only_fills(t));
  // One expression inside a c-if is enough to change the answer for the whole template.
  t.elements.push_back(el(with_body("c-if", {}, list({expr("x")}))));
  EXPECT_FALSE(holds_only_fills(t));
  // An empty template passes as well, so a true result does not prove that there is any fill.
  EXPECT_TRUE(holds_only_fills(Template{}));
}

// A chain of c-if bodies far deeper than a parse allows, with a fill at the
// bottom: the walks must neither recurse nor stop early.
Node deep_chain(std::size_t depth, TemplateElement bottom) {
  std::vector<TemplateElement> body;
  body.push_back(std::move(bottom));
  // Wraps from the inside out, without recursion. With depth 2 the result is c-card, c-if, c-if,
  // bottom.
  for (std::size_t i = 0; i < depth; ++i) {
    std::vector<TemplateElement> outer;
    outer.push_back(el(with_body("c-if", {}, std::move(body))));
    body = std::move(outer);
  }
  return with_body("c-card", {}, std::move(body));
}

TEST(DeepWalks, NoRecursionOverDeepControlFlow) {
  const std::size_t depth = 3 * kMaxNodeDepth;
  Node card = deep_chain(depth, fill("x"));
  const auto& elements = std::get<NodeWithBody>(card.v).body.elements;
  const auto fills = collect_fills(elements);
  ASSERT_EQ(fills.size(), 1u);
  // The fill lies under c-if tags only, so it must be flagged as nested however deep it is.
  EXPECT_TRUE(fills[0].nested);
  EXPECT_EQ(message_of(check_fill_siblings(elements, "")), "");
  EXPECT_TRUE(holds_only_fills(std::get<NodeWithBody>(card.v).body));

  // Filled in field by field because the scope check reads introduced_variables, which has to be
  // set here by hand.
  NodeWithBody loop;
  loop.start_tag.name = tok("c-for");
  loop.introduced_variables = {tok("x")};
  Node chain = deep_chain(depth, el(Node{std::move(loop)}));
  std::vector<TemplateElement> top = list({el(std::move(chain))});
  const ParserContext ctx = context();
  // The same tree is checked twice. With no outer names x is free and the check passes; with x
  // already taken, the error must come from the loop at the very bottom, which proves that the
  // walk gets there.
  EXPECT_EQ(message_of(check_variable_scopes_from(top, {}, {}, ctx)), "");
  EXPECT_EQ(message_of(check_variable_scopes_from(top, {"x"}, {}, ctx)),
            "Cannot define variable 'x' in tag '<c-for>' - variable name is already taken. Variable shadowing is "
            "not allowed, use a different name.");
}

TEST(VariableScopes, RepeatsShadowingAndSiblings) {
  const char* twice =
      "Cannot define variable 'd' more than once in tag '<c-fill>'. Use a distinct name for each binding.";
  const char* taken =
      "Cannot define variable 'd' in tag '<c-fill>' - variable name is already taken. Variable shadowing is not "
      "allowed, use a different name.";
  struct Case {
    std::vector<std::string> introduced;
    std::vector<std::string> enclosing;
    // A name can be taken through the used set or through the enclosing list, and both lead to the
    // same message.
    UsedNames used;
    const char* message;
  };
  // Names are compared in normalized form: the full-width d, U+FF44, collides with an enclosing
  // plain "d", yet the message shows the name as it was written.
  const Case cases[] = {
      {{"d", "e"}, {}, {}, ""},
      {{"d", "d"}, {}, {}, twice},
      // A repeat that also shadows is reported as shadowing, at the first.
      {{"d", "d"}, {"d"}, {}, taken},
      {{"d"}, {}, {"d"}, taken},
      {{"\xef\xbd\x84"},
       {"d"},
       {},  // full-width d
       "Cannot define variable '\xef\xbd\x84' in tag '<c-fill>' - variable name is already taken. Variable "
       "shadowing is not allowed, use a different name."},
  };
  for (const auto& c : cases) {
    std::vector<Token> introduced;
    for (const auto& n : c.introduced) introduced.push_back(tok(n));
    EXPECT_EQ(message_of(check_introduced_variables(introduced, c.used, c.enclosing, "tag '<c-fill>'", "")), c.message);
  }
}

TEST(ControlFlowOrder, PredecessorsListedInTableOrder) {
  const ParserContext ctx = context();
  std::vector<OpenElement> open;
  Template tmpl;
  // The newline lies between the p and the new tag, but the message must name the p, so blank text
  // is skipped when looking for the predecessor.
  tmpl.elements = list({el(with_body("p", {}, {})), text("\n")});
  Status st = validate_element_tree(with_body("c-else", {}, {}), open, tmpl, ctx);
  EXPECT_EQ(message_of(st), "Tag '<c-else>' must follow one of: <c-if>, <c-elif>. Found '<p>' instead.");
  EXPECT_EQ(tmpl.elements.size(), 2u);  // nothing attached on failure

  // Control flow given as attributes follows the same order rule as the tags: a div with c-if is a
  // valid predecessor for a section with c-elif.
  tmpl.elements = list({el(with_body("div", {attr("c-if", "a", HtmlAttrKind::Expression)}, {}))});
  st =
      validate_element_tree(with_body("section", {attr("c-elif", "b", HtmlAttrKind::Expression)}, {}), open, tmpl, ctx);
  EXPECT_EQ(message_of(st), "");
  // On success the section is attached, taking the count from one to two.
  EXPECT_EQ(tmpl.elements.size(), 2u);
}

TEST(ControlFlowRole, TagNameFirstThenTheFirstKeyInTableOrder) {
  struct Case {
    std::string tag;
    std::vector<std::string> keys;
    std::string role;
  };
  const std::vector<Case> cases = {
      {"c-for", {"c-if"}, "c-for"},                 // a control-flow tag is its own role
      {"div", {"class", "id"}, "div"},              // no control-flow key: the tag
      {"div", {"c-empty", "c-for"}, "c-for"},       // table order, not attribute order
      {"li", {"c-for", "c-else", "c-if"}, "c-if"},  // conditions come before loops
      {"p", {"c-elif", "c-else"}, "c-elif"},
      {"p", {"C-if", "c-iff", "c-else"}, "c-else"},  // keys match byte for byte
  };
  for (const auto& c : cases) {
    std::vector<HtmlAttr> attrs;
    // The keys carry no values, since the role depends on names alone.
    for (const auto& k : c.keys) attrs.push_back(attr(k));
    EXPECT_EQ(control_flow_role(with_body(c.tag, attrs, {})), c.role) << c.tag;
  }
}

}  // namespace
}  // namespace velto::template_parser::validation::test
