// Layout classes of elements, control chains and container classes.
#include <gtest/gtest.h>

#include "template_formatter/block_rules.h"
#include "template_formatter/white_space_style.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

// Checks how the formatter sorts elements and tag names into layout classes. classes parses a
// template, classifies its top-level elements and writes two letters for each, the leading side
// and then the trailing one, so that a table can compare a whole sequence as one string. The other
// tests ask by name, through container_class, is_block_level_tag and classify_control_tag. The
// last test adds the style attribute, which can change the class the name alone would give.
std::string classes(const std::string& text) {
  auto parsed = template_parser::parse_template(text);
  EXPECT_TRUE(parsed.ok()) << text;
  LayoutClassifier classifier;
  // The result is bound by reference, so the classifier and the parsed template must stay alive
  // until the loop has read it.
  const auto& layouts = classifier.classify(parsed.value().elements, std::nullopt);
  // Indexed by the numeric value of the layout enum: the letters must keep its order, and a value
  // added there needs a letter here.
  const char names[] = {'B', 'I', 'C', 'N'};
  std::string out;
  for (const auto& l : layouts) {
    if (!out.empty()) out += ' ';
    out += names[static_cast<int>(l.leading)];
    out += names[static_cast<int>(l.trailing)];
  }
  return out;
}

TEST(BlockRules, ElementClasses) {
  // Members of a control chain are classed together. A c-if around a <p> gives II alone, BB BB
  // with a c-else that also holds a <p>, and II for the whole chain once one branch holds bare
  // text. Blank text between members does not break the chain and gets NB itself. In the last case
  // the c-for starts a new chain, so the II of the first one does not spread to it.
  const std::pair<const char*, const char*> cases[] = {
      {"<div></div>{{ x }}<span></span>", "BB II II"},
      {"<DIV></DIV> <!-- c --><!doctype html>", "BB NB NB BB"},
      {"<c-if cond=\"x\"><p>a</p></c-if>", "II"},
      {"<c-if cond=\"x\"><p>a</p></c-if><c-else><p>b</p></c-else>", "BB BB"},
      {"<c-if cond=\"x\"><p>a</p></c-if><c-elif cond=\"y\">t</c-elif><c-else><p>b</p></c-else>", "II II II"},
      {"<c-for each=\"a in b\"><p>a</p></c-for><c-empty><p>b</p></c-empty>", "BB BB"},
      {"<c-if cond=\"x\"></c-if><c-else/>", "II II"},
      {"<div c-if=\"x\" c-for=\"y in z\"></div>", "II"},
      {"<p c-if=\"x\"></p> <p c-else></p>", "BB NB BB"},
      // Chains one after another, blank text between members, a member that
      // shows nothing at its start.
      {"<c-if cond=\"x\"><p>a</p></c-if>\n  <c-else><p>b</p></c-else>", "BB NB BB"},
      {"<c-for each=\"a in b\"><p>a</p></c-for><c-if cond=\"x\"><p>a</p></c-if><c-else><p>b</p></c-else>", "II BB BB"},
      {"<c-for each=\"a in b\"><p>a</p></c-for><c-empty><p>b</p></c-empty><span></span>", "BB BB II"},
      {"<p c-if=\"x\" c-for=\"y in z\"></p><p c-else></p>", "II II"},
      {"<c-if cond=\"x\"><p>a</p></c-if><c-else>b</c-else><c-for each=\"a in b\"><p>a</p></c-for> <c-empty><p>b</p></c-empty>",
       "II II BB NB BB"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(classes(text), expected) << text;
}

TEST(BlockRules, ContainerClassesAndTables) {
  // The c- names match only in lower case, while HTML names match in any case: C-RAW is Inline but
  // TextArea is Raw.
  EXPECT_EQ(container_class("c-raw"), ContainerClass::Raw);
  EXPECT_EQ(container_class("C-RAW"), ContainerClass::Inline);
  EXPECT_EQ(container_class("TextArea"), ContainerClass::Raw);
  EXPECT_EQ(container_class("c-fill"), ContainerClass::Block);
  EXPECT_EQ(container_class("C-IF"), ContainerClass::Inline);
  EXPECT_EQ(container_class("Select"), ContainerClass::Block);
  EXPECT_EQ(container_class("span"), ContainerClass::Inline);
  EXPECT_TRUE(is_block_level_tag("SEARCH"));
  EXPECT_FALSE(is_block_level_tag("option"));
  EXPECT_EQ(classify_control_tag("c-empty"), ControlKind::Empty);
  EXPECT_EQ(classify_control_tag("C-IF"), ControlKind::Other);
}

TEST(BlockRules, NamesAtTheEdgesOfTheTagLists) {
  const std::pair<const char*, ContainerClass> cases[] = {
      {"BlockQuote", ContainerClass::Block},
      {"FIGCAPTION", ContainerClass::Block},
      {"blockquotes", ContainerClass::Inline},
      {"figcaptions", ContainerClass::Inline},
      {"", ContainerClass::Inline},
      {"c-", ContainerClass::Inline},
      {"c-card", ContainerClass::Inline},
      {"c-raw-x", ContainerClass::Inline},
      {"OptGroup", ContainerClass::Block},
      {"PRE", ContainerClass::Raw},
      {"d\xC4\xB0v", ContainerClass::Inline},
      {"div\n", ContainerClass::Inline},
      {"address", ContainerClass::Block},
      {"ul", ContainerClass::Block},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(container_class(name), expected) << name;
  EXPECT_TRUE(is_block_level_tag("Address"));
  EXPECT_TRUE(is_block_level_tag("UL"));
  EXPECT_FALSE(is_block_level_tag("ulx"));
  EXPECT_FALSE(is_block_level_tag("blockquotes"));
  EXPECT_FALSE(is_block_level_tag(""));
}

// A style that shows white space as written makes the body raw, whatever the
// name; the declaration is found among others, in any case and spacing.
TEST(BlockRules, StylesThatShowWhiteSpaceAsWritten) {
  // The property name and the value are compared whole, after an optional !important is taken off:
  // "pre wrap" is not pre-wrap, and -white-space is another property. An earlier normal does not
  // keep a later pre from counting.
  const std::pair<const char*, bool> styles[] = {
      {"white-space: pre", true},
      {"white-space:pre-wrap", true},
      {"  WHITE-SPACE\t:\nPre-Line ;", true},
      {"color: red;white-space: break-spaces", true},
      {"white-space: pre !important", true},
      {"white-space: pre!IMPORTANT;", true},
      {";;white-space: pre;;", true},
      {"white-space: normal; white-space: pre", true},
      {"white-space: normal", false},
      {"white-space: nowrap", false},
      {"white-space: pre wrap", false},
      {"white-space: pre !importantx", false},
      {"white-space pre", false},
      {"-white-space: pre", false},
      {"color: pre", false},
      {"", false},
  };
  for (const auto& [style, shown] : styles) EXPECT_EQ(style_preserves_white_space(style), shown) << style;

  // The style can make a body raw but not undo it: <pre> stays Raw with white-space: normal, and
  // nowrap leaves a div Block. The attribute name matches in any case but must be style itself, so
  // data-style has no effect.
  const std::pair<const char*, ContainerClass> tags[] = {
      {"<span style=\"white-space: pre\"></span>", ContainerClass::Raw},
      {"<div STYLE=\"white-space: pre-wrap\"></div>", ContainerClass::Raw},
      {"<c-card style=\"white-space: pre\"></c-card>", ContainerClass::Raw},
      {"<div style=\"white-space: nowrap\"></div>", ContainerClass::Block},
      {"<span data-style=\"white-space: pre\"></span>", ContainerClass::Inline},
      {"<span style></span>", ContainerClass::Inline},
      {"<pre style=\"white-space: normal\"></pre>", ContainerClass::Raw},
  };
  for (const auto& [text, expected] : tags) {
    auto parsed = template_parser::parse_template(text);
    // Stops the test on a failed parse, since the next line reads the parsed value and its first
    // element.
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(container_class(parsed.value().elements.at(0).node()->start_tag()), expected) << text;
  }
}

}  // namespace
}  // namespace velto::template_formatter
