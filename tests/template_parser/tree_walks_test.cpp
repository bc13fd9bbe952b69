// Copying, comparing, printing and freeing whole trees: any depth on a small
// stack, every field compared at every depth, every shape of tree copied and
// freed whole (the sanitizer build sees any box freed twice or never).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/worker_thread.h"
#include "template_parser/debug_form.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_parser {
namespace {

Token tok(std::string_view text) { return Token{TokenText(text), 0, static_cast<std::uint32_t>(text.size()), {1, 1}}; }

Node with_body(Template body, std::string_view name = "div") {
  NodeWithBody n;
  n.start_tag.name = tok(name);
  n.end_tag.name = tok(name);
  n.body = std::move(body);
  return Node{std::move(n)};
}

Node self_closing(std::string_view name) {
  NodeSelfClosing n;
  n.start_tag.name = tok(name);
  n.start_tag.is_self_closing = true;
  return Node{std::move(n)};
}

Template level_leaf() {
  Template t;
  t.elements.emplace_back(Text{tok("leaf")});
  return t;
}

// One level around `inner`: siblings of every kind before and after the
// body that goes deeper, so that a walk must come back up to each level.
Template level_around(Template inner, std::size_t i) {
  Template t;
  t.elements.emplace_back(Text{tok("before " + std::to_string(i))});
  t.elements.emplace_back(Expr{tok("{{ x }}"), tok("x"), {tok("x")}, {}});
  t.elements.emplace_back(self_closing("br"));
  t.elements.emplace_back(with_body(Template{}, "p"));
  t.elements.emplace_back(with_body(std::move(inner)));
  t.elements.emplace_back(with_body(level_leaf(), "span"));
  t.elements.emplace_back(Text{tok("after")});
  return t;
}

// `levels` levels, built from the inside out by moves alone.
Template deep_tree(std::size_t levels) {
  Template t = level_leaf();
  for (std::size_t i = 0; i < levels; ++i) t = level_around(std::move(t), i);
  return t;
}

// The body that goes deepest below `t`, `depth` levels down.
Template& body_at(Template& t, std::size_t depth) {
  Template* at = &t;
  for (std::size_t i = 0; i < depth; ++i) at = &std::get<NodeWithBody>(at->elements[4].as_node().v).body;
  return *at;
}

std::string printed(const Template& t) {
  std::string out;
  debug::write_template(out, t);
  return out;
}

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Runs `work` on a thread whose stack is far smaller than one level per
// frame would need at the depths used here.
void on_small_stack(const std::function<void()>& work) {
  platform::WorkerThread worker;
  ASSERT_TRUE(worker.start(work, std::size_t{256} << 10));
  worker.join();
}

TEST(TreeWalks, DeepTreesAreCopiedComparedPrintedAndFreedOnASmallStack) {
  constexpr std::size_t kLevels = 10000;
  Template tree = deep_tree(kLevels);
  on_small_stack([&] {
    Template copy = tree;
    EXPECT_TRUE(copy == tree);
    std::get<Text>(body_at(copy, kLevels).elements[0].v).token = tok("changed");
    EXPECT_FALSE(copy == tree);
    EXPECT_FALSE(tree == copy);

    const std::string text = printed(tree);
    // Every body printed, each closed once, the deepest one's text inside.
    EXPECT_EQ(count_of(text, "Template { elements: ["), 3 * kLevels + 1);
    EXPECT_EQ(count_of(text, "WithBody { start_tag: "), 3 * kLevels);
    EXPECT_EQ(count_of(text, "contains_fills: false }"), 4 * kLevels);
    EXPECT_NE(text.find("content: \"leaf\""), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), " }");

    Node node = with_body(std::move(copy));
    Template moved = std::move(tree);
  });  // `moved`, `node` and `copy` are freed on the small stack
  EXPECT_TRUE(tree.elements.empty());
}

TEST(TreeWalks, EqualitySeesEveryFieldAtDepth) {
  const struct {
    const char* name;
    std::function<void(Template&)> change;  // on the body three levels down
  } cases[] = {
      {"a text", [](Template& t) { std::get<Text>(t.elements[0].v).token = tok("other"); }},
      {"an expression", [](Template& t) { t.elements[1].as_expr().value = tok("y"); }},
      {"one element more", [](Template& t) { t.elements.emplace_back(Text{tok("more")}); }},
      {"one element less", [](Template& t) { t.elements.pop_back(); }},
      {"a kind of element", [](Template& t) { t.elements[3] = TemplateElement(self_closing("p")); }},
      {"the body's comments",
       [](Template& t) {
         t.comments = CommentList({Comment{tok("{# c #}"), tok(" c ")}});
       }},
      {"the body's variables", [](Template& t) { t.used_variables = TokenList({tok("v")}); }},
      {"the body's slots",
       [](Template& t) {
         t.slots = SlotList({StaticNamedSlot{tok("s"), true}});
       }},
      {"a start tag", [](Template& t) { std::get<NodeWithBody>(t.elements[4].as_node().v).start_tag.name = tok("x"); }},
      {"an end tag", [](Template& t) { std::get<NodeWithBody>(t.elements[4].as_node().v).end_tag.name = tok("x"); }},
      {"a node's variables",
       [](Template& t) { std::get<NodeWithBody>(t.elements[4].as_node().v).used_variables = TokenList({tok("v")}); }},
      {"a node's introduced variables",
       [](Template& t) { std::get<NodeWithBody>(t.elements[4].as_node().v).introduced_variables = {tok("v")}; }},
      {"a node's comments",
       [](Template& t) {
         std::get<NodeWithBody>(t.elements[4].as_node().v).comments = CommentList({Comment{tok("c"), tok("c")}});
       }},
      {"a node's fills", [](Template& t) { std::get<NodeWithBody>(t.elements[4].as_node().v).contains_fills = true; }},
      {"a self-closing node", [](Template& t) { t.elements[2] = TemplateElement(self_closing("hr")); }},
  };
  const Template tree = deep_tree(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Template changed = tree;
    ASSERT_TRUE(changed == tree);
    c.change(body_at(changed, 3));
    EXPECT_FALSE(changed == tree);
    EXPECT_FALSE(tree == changed);
    EXPECT_NE(printed(changed), printed(tree));
  }
  // The parser's count of levels is no part of the value.
  Template recounted = tree;
  recounted.counted_depth = 7;
  EXPECT_TRUE(recounted == tree);
}

TEST(TreeWalks, EveryShapeCopiesWholeAndFreesOnce) {
  auto parsed = parse_template(
      "<div class=\"card\">{{ item.title }}<ul><c-for each=\"t in item.tags\"><li>{{ t }}</li></c-for></ul>"
      "<img src=\"a.png\"><br/></div>{{ user.name }}<p>caf\xC3\xA9</p><section><p></p></section>",
      lang::Lang::Python, nullptr);
  ASSERT_TRUE(parsed.ok());
  Template mixed = parsed.value();  // boxes of the parse's arena and of the heap in one tree
  mixed.elements[0] = TemplateElement(with_body(deep_tree(3)));
  Template hollow = deep_tree(4);  // a body holding a box moved out of it
  const OutOfLine<Node> moved_out = std::move(std::get<0>(body_at(hollow, 2).elements[5].v));
  const struct {
    const char* name;
    const Template& tree;
  } cases[] = {
      {"parsed", parsed.value()},
      {"parsed and built", mixed},
      {"built", deep_tree(50)},
      {"empty", Template{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Template copy = c.tree;
    EXPECT_TRUE(copy == c.tree);
    EXPECT_EQ(printed(copy), printed(c.tree));
    const Node node = with_body(c.tree);  // a node, copied through its box
    EXPECT_TRUE(node == with_body(copy));
  }
  Template hollow_copy = hollow;
  EXPECT_TRUE(hollow_copy == hollow);
  EXPECT_EQ(body_at(hollow_copy, 2).elements[5].node(), nullptr);
}

}  // namespace
}  // namespace velto::template_parser
