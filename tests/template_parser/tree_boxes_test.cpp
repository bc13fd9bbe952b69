// Node and expression boxes: those of a parse share one arena that lives as
// long as any of its boxes, wherever the boxes are moved; copies own theirs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "template_parser/parser/build_template.h"

namespace velto::template_parser {
namespace {

Template parsed(const std::string& source) {
  auto result = parse_template(source, lang::Lang::Python, nullptr);
  EXPECT_TRUE(result.ok()) << source;
  return std::move(result.value());
}

const std::string kPage =
    "<div class=\"card\">{{ item.title }}<ul><c-for each=\"tag in item.tags\"><li>{{ tag }}</li></c-for></ul>"
    "<img src=\"a.png\"><br/></div>{{ user.name }}<p>caf\xC3\xA9</p>";

TEST(TreeBoxes, ElementsMovedOutOfTheirTreeOutliveIt) {
  const Template expected = parsed(kPage);
  std::vector<TemplateElement> kept;
  {
    Template tree = parsed(kPage);
    for (TemplateElement& e : tree.elements) kept.push_back(std::move(e));
    // Part of a nested body moves out too, away from its node.
    Node& div = kept[0].as_node();
    auto& body = std::get<NodeWithBody>(div.v).body.elements;
    kept.push_back(std::move(body.back()));
    body.pop_back();
  }
  ASSERT_EQ(kept.size(), expected.elements.size() + 1);
  for (std::size_t i = 1; i < expected.elements.size(); ++i) EXPECT_EQ(kept[i], expected.elements[i]) << i;
  const auto& expected_body = std::get<NodeWithBody>(expected.elements[0].as_node().v).body.elements;
  EXPECT_EQ(kept.back(), expected_body.back());
  EXPECT_EQ(kept.back().as_node().name(), "br");
}

TEST(TreeBoxes, CopiesAreIndependentOfTheParse) {
  std::unique_ptr<Template> copy;
  std::unique_ptr<Node> node;
  {
    Template tree = parsed(kPage);
    copy = std::make_unique<Template>(tree);
    node = std::make_unique<Node>(tree.elements[0].as_node());
    // Assigning over a parsed box replaces it with a copy of its own.
    tree.elements[2] = copy->elements[2];
  }
  EXPECT_EQ(*copy, parsed(kPage));
  EXPECT_EQ(*node, parsed(kPage).elements[0].as_node());
}

// Counts its live values, to see every box destroyed exactly once.
struct Counted {
  static int live;
  int value;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  ~Counted() { --live; }
  friend bool operator==(const Counted&, const Counted&) = default;
};
int Counted::live = 0;

TEST(TreeBoxes, ArenaBoxesSpanManyChunksAndAreEachDestroyedOnce) {
  std::vector<OutOfLine<Counted>> boxes;
  {
    BoxArenaRef arena;
    for (int i = 0; i < 5000; ++i) boxes.push_back(OutOfLine<Counted>::in(*arena, i));
  }
  EXPECT_EQ(Counted::live, 5000);
  // Drop every other box first, then copy and reassign across arena and heap.
  for (std::size_t i = 0; i < boxes.size(); i += 2) boxes[i] = OutOfLine<Counted>(Counted(-1));
  for (std::size_t i = 1; i < boxes.size(); i += 2) EXPECT_EQ(boxes[i]->value, static_cast<int>(i));
  OutOfLine<Counted> copy = boxes[1];
  boxes[3] = std::move(boxes[1]);
  EXPECT_EQ(copy->value, 1);
  EXPECT_EQ(boxes[3]->value, 1);
  boxes.clear();
  copy = OutOfLine<Counted>(Counted(7));
  EXPECT_EQ(Counted::live, 1);
}

}  // namespace
}  // namespace velto::template_parser
