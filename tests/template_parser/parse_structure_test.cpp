// How the tree builder pairs tags, places elements and carries comments,
// and the messages and locations of structural failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template_parser/parser/element_builders.h"
#include "test_support.h"

namespace velto::template_parser {
namespace {

// A failed parse is reported with the error's text and an empty Template is returned, so the
// caller goes on. EXPECT is used because ASSERT returns without a value and so compiles only in
// functions returning void.
Template parse_ok(std::string_view text, lang::Lang lang = lang::Lang::NotGiven) {
  auto r = parse_template(text, lang);
  EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error().text());
  return r.ok() ? std::move(r.value()) : Template{};
}

const Node& node_at(const Template& t, std::size_t i) { return t.elements.at(i).as_node(); }
// Gives a reference into the template, so the template must be a named variable that outlives it.
// std::get throws when the node holds another alternative, which fails the test instead of reading
// the wrong kind of node.
const NodeWithBody& body_node_at(const Template& t, std::size_t i) { return std::get<NodeWithBody>(node_at(t, i).v); }

// Offsets are bytes from the start of the input, and the end is one past the last byte. For
// '<br></br>' the closing tag starts after four bytes and is five long, hence 4 and 9.
struct ErrorCase {
  const char* input;
  const char* message;  // the error's own text
  std::int64_t start;   // -1: a value error
  std::int64_t end;
};

TEST(ParseStructure, FailuresCarryTheirMessageAndSpan) {
  // Which piece of source is blamed depends on the failure: a mismatch points at the closing tag
  // that was found, an unclosed element at its start tag, a reserved name at the name alone (1 to
  // 6 in '<c-raw/>'), and a stray attribute at that attribute. The broken expression fails in the
  // grammar, which gives a point, so both its ends are 10.
  const ErrorCase cases[] = {
      {"<br></br>", "Unexpected closing tag '</br>': no matching opening tag", 4, 9},
      {"<div><br></br></div>", "Mismatched tags: expected closing tag '</div>', found '</br>'", 9, 14},
      {"<div></span>", "Mismatched tags: expected closing tag '</div>', found '</span>'", 5, 12},
      {"<div><span></div>", "Mismatched tags: expected closing tag '</span>', found '</div>'", 11, 17},
      {"<div><p>", "Unclosed tag <p>: expected </p> before end of template", 5, 8},
      {"<c-raw/>",
       "Tag name 'c-raw' is reserved and cannot be used as a regular HTML tag. Use the special syntax instead.", 1, 6},
      {"<div></c-raw>",
       "Tag name 'c-raw' is reserved and cannot be used as a regular HTML tag. Use the special syntax instead.", 7, 12},
      {"<div></div class=\"x\">", "html_end_tag must not contain any attributes", 11, 20},
      {"<div>{{ x }</div>", nullptr, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = parse_template(c.input);
    ASSERT_FALSE(r.ok());
    ParseDiagnostic d = to_parse_diagnostic(r.error());
    // A null message leaves the text unchecked; the long text of a grammar failure is compared
    // whole in the next test.
    if (c.message) {
      EXPECT_EQ(test_support::short_message(r.error()), c.message);
    }
    if (c.start < 0) {
      EXPECT_TRUE(r.error().is_value());
    } else {
      EXPECT_EQ(d.code, "velto.parse.syntax");
      // The index is optional, and an empty optional compares unequal to any number, so an error
      // without a location fails here.
      EXPECT_EQ(d.start_index, static_cast<std::uint64_t>(c.start));
      EXPECT_EQ(d.end_index, static_cast<std::uint64_t>(c.end));
    }
  }
}

TEST(ParseStructure, GrammarFailureIsRenderedAfterItsPrefix) {
  auto r = parse_template("<p>\n{{ x }\n");
  ASSERT_FALSE(r.ok());
  std::string text;
  fmt_parse_error(r.error(), text);
  EXPECT_EQ(text,
            "Parse error:  --> 2:6\n  |\n2 | {{ x }\n  |      ^---\n  |\n  = Failed to parse template: expected "
            "python_comment, python_str_triple_double, python_str_triple_single, python_str_double, "
            "python_str_single, or python_other_char");
  ParseDiagnostic d = to_parse_diagnostic(r.error());
  EXPECT_EQ(d.start_index, 9u);
  EXPECT_EQ(d.end_line, 2u);
  EXPECT_EQ(d.end_column, 6u);
}

TEST(ParseStructure, EmptyTextIsAnEmptyTemplateButBlankTextIsParsed) {
  Template empty = parse_ok("");
  EXPECT_TRUE(empty.elements.empty() && empty.comments.empty() && empty.used_variables.empty() && empty.slots.empty());
  // Blank source is not trimmed away: the space must survive as a text element.
  Template blank = parse_ok(" ");
  ASSERT_EQ(blank.elements.size(), 1u);
  EXPECT_EQ(blank.elements.at(0).as_text().token.content, " ");
}

TEST(ParseStructure, VoidElementsNeverOpenAndNamesMatchIgnoringAsciiCase) {
  Template t = parse_ok("<br><BR/><div>a<img src=x></DIV>");
  ASSERT_EQ(t.elements.size(), 3u);
  // If a void tag opened an element, this '<br>' would wait for a closing tag and take what
  // follows as its body. is_self_closing tells how the tag was written, false for '<br>' and true
  // for '<BR/>', and neither has a body.
  EXPECT_FALSE(node_at(t, 0).has_body());
  EXPECT_FALSE(node_at(t, 0).start_tag().is_self_closing);
  EXPECT_TRUE(node_at(t, 1).start_tag().is_self_closing);
  const auto& div = body_node_at(t, 2);
  // Matching ignores case, but the token keeps the spelling of the source.
  EXPECT_EQ(div.end_tag.name.content, "DIV");
  ASSERT_EQ(div.body.elements.size(), 2u);
  EXPECT_FALSE(div.body.elements.at(1).as_node().has_body());
}

TEST(ParseStructure, CommentsLandInTheirListsInOrder) {
  // Element comments first, then what nodes carry up when attached.
  Template t = parse_ok("<p><!-- a --></p>{# z #}");
  ASSERT_EQ(t.comments.size(), 2u);
  // The value is the text between the delimiters, spaces included; the token is the whole comment.
  EXPECT_EQ(t.comments[0].value.content, " z ");
  EXPECT_EQ(t.comments[1].token.content, "<!-- a -->");

  // A {# #} between a start tag and its end tag stays out of the node.
  Template inner = parse_ok("<div>{# c #}</div>");
  // The comment is not lost: the template lists it although the node does not.
  ASSERT_EQ(inner.comments.size(), 1u);
  EXPECT_TRUE(body_node_at(inner, 0).comments.empty());

  // A node lists body, end tag, attributes, start tag comments.
  Template order = parse_ok("<div {# s #} c-x=\"a # attr\">{{ b # body }}</div {# e #}>");
  const auto& n = body_node_at(order, 0);
  ASSERT_EQ(n.comments.size(), 4u);
  // A Python comment runs to the end of its expression: up to '}}' here, so it keeps the trailing
  // space, and up to the closing quote for '# attr'.
  EXPECT_EQ(n.comments[0].token.content, "# body ");
  EXPECT_EQ(n.comments[1].value.content, " e ");
  EXPECT_EQ(n.comments[2].token.content, "# attr");
  EXPECT_EQ(n.comments[3].value.content, " s ");

  // A markup comment is both text and comment.
  Template html = parse_ok("<!-- x -->");
  ASSERT_EQ(html.elements.size(), 1u);
  EXPECT_EQ(html.elements.at(0).as_text().token.content, "<!-- x -->");
  ASSERT_EQ(html.comments.size(), 1u);
  EXPECT_EQ(html.comments[0].value.content, " x ");
  // The opening '<!--' takes four bytes, so the value starts at 4, with its space.
  EXPECT_EQ(html.comments[0].value.start_index, 4u);

  // The empty comment's value sits two bytes and two columns in.
  Template bare = parse_ok("a{##}");
  ASSERT_EQ(bare.comments.size(), 1u);
  EXPECT_EQ(bare.comments[0].value.content, "");
  // The comment opens at byte 1 and column 2, after the 'a', which puts its value at byte 1 + 2 =
  // 3 and column 2 + 2 = 4.
  EXPECT_EQ(bare.comments[0].value.start_index, 3u);
  EXPECT_EQ(bare.comments[0].value.line_col, (LineCol{1, 4}));

  // Self-closing tags list their own comments before their attributes'.
  Template sc = parse_ok("<x-a c-v=\"q # from attr\" {# tag #}/>");
  const auto& sn = std::get<NodeSelfClosing>(node_at(sc, 0).v);
  // This is the reverse of a node with a body, where the attributes' comments come before those of
  // the start tag.
  ASSERT_EQ(sn.comments.size(), 2u);
  EXPECT_EQ(sn.comments[0].value.content, " tag ");
  EXPECT_EQ(sn.comments[1].token.content, "# from attr");
}

TEST(ParseStructure, RawBlocksAndTextContainers) {
  Template raw = parse_ok("<c-raw {# hidden #}>{{ x }}{# y #}</c-raw>");
  const auto& r = body_node_at(raw, 0);
  // Nothing inside a raw block is parsed: the expression and the comment stay one piece of text,
  // so x is not recorded as a read.
  ASSERT_EQ(r.body.elements.size(), 1u);
  EXPECT_EQ(r.body.elements.at(0).as_text().token.content, "{{ x }}{# y #}");
  EXPECT_TRUE(raw.comments.empty());  // not carried up
  EXPECT_TRUE(raw.used_variables.empty());

  Template script = parse_ok("<script>if (a) { x = {{ v }}; }{# c #}</script>");
  const auto& s = body_node_at(script, 0);
  // Text, expression, text: the comment is no element and goes to the body's own list. Single
  // braces stay text.
  ASSERT_EQ(s.body.elements.size(), 3u);
  EXPECT_EQ(s.body.elements.at(0).as_text().token.content, "if (a) { x = ");
  EXPECT_EQ(s.body.elements.at(1).as_expr().value.content, "v ");
  ASSERT_EQ(s.body.comments.size(), 1u);
  ASSERT_EQ(script.used_variables.size(), 1u);
  EXPECT_EQ(script.used_variables[0].content, "v");
  EXPECT_EQ(script.comments.size(), 1u);  // carried up with the node
}

TEST(ParseStructure, UsedVariablesArePropagatedInDocumentOrder) {
  Template t = parse_ok("{{ a }}<div c-x=\"b\">{{ c }}{{ a }}</div><br c-y=\"d\">");
  std::vector<std::string> names;
  for (const auto& v : t.used_variables) names.push_back(std::string(v.content));
  // Reads in a body come before those of the node's attributes, so b follows c and a although it
  // is written first. The second a is kept: the list records reads, not distinct names.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "a", "b", "d"}));
  const auto& div = body_node_at(t, 1);
  ASSERT_EQ(div.used_variables.size(), 3u);
  EXPECT_EQ(div.used_variables[2].content, "b");
}

TEST(ParseStructure, IntroducedVariablesLeaveTheUsesOfTheirNode) {
  // The body keeps its reads; the node drops the ones it introduces.
  Template loop = parse_ok("<c-for each=\"item in items\">{{ item }}{{ other }}</c-for>");
  const auto& n = body_node_at(loop, 0);
  ASSERT_EQ(n.introduced_variables.size(), 1u);
  EXPECT_EQ(n.introduced_variables[0].content, "item");
  std::vector<std::string> body_names, node_names;
  for (const auto& v : n.body.used_variables) body_names.push_back(std::string(v.content));
  for (const auto& v : n.used_variables) node_names.push_back(std::string(v.content));
  EXPECT_EQ(body_names, (std::vector<std::string>{"item", "other"}));
  // The clause's own read of items follows the body's reads, while item is gone because the loop
  // itself supplies it.
  EXPECT_EQ(node_names, (std::vector<std::string>{"other", "items"}));

  // On a loop-scoped element the loop variable leaves the uses of ordinary
  // attributes but stays in those of the control-flow attributes.
  Template scoped = parse_ok("<li c-for=\"x in xs\" c-if=\"y\" title-x c-t=\"x\"></li>");
  // Not const, because the reads of one attribute are changed below and the propagation is run
  // again on the same tree.
  auto& li = std::get<NodeWithBody>(scoped.elements.at(0).as_node().v);
  std::vector<std::string> scoped_names;
  for (const auto& v : li.used_variables) scoped_names.push_back(std::string(v.content));
  EXPECT_EQ(scoped_names, (std::vector<std::string>{"xs", "y"}));
  // Attribute 1 is the c-if. Its read of y is renamed to x, the loop variable, to tell the two
  // kinds of attribute apart; the list is copied out, edited and put back.
  std::vector<Token> renamed = li.start_tag.attrs.at(1).used_variables.to_vector();
  renamed.at(0).content = "x";
  li.start_tag.attrs.at(1).used_variables = std::move(renamed);
  propagate_used_variables(scoped);
  scoped_names.clear();
  for (const auto& v : li.used_variables) scoped_names.push_back(std::string(v.content));
  // One x, not two: the read in c-if stays and the one in c-t is dropped.
  EXPECT_EQ(scoped_names, (std::vector<std::string>{"xs", "x"}));

  // NFKC: a ligature introduces the same name as its plain spelling.
  Template lig = parse_ok("<c-for each=\"\xEF\xAC\x81 in xs\">{{ fi }}</c-for>");
  // Without the normalization the read of fi would not match the ligature and would remain here as
  // a second entry.
  ASSERT_EQ(body_node_at(lig, 0).used_variables.size(), 1u);
  EXPECT_EQ(body_node_at(lig, 0).used_variables[0].content, "xs");
}

TEST(ParseStructure, SlotsAndFillsAreRecordedOnAttach) {
  Template t = parse_ok(
      "<c-slot></c-slot><c-slot name=\"header\" required/><c-slot c-name=\"x\"/>"
      "<c-card><c-if cond=\"a\"><c-fill name=\"b\"></c-fill></c-if></c-card><c-row><p>none</p></c-row>");
  // Two of the three: the slot whose name comes from an expression (c-name) has no fixed name to
  // record.
  ASSERT_EQ(t.slots.size(), 2u);
  EXPECT_EQ(t.slots[0].token.content, "default");
  EXPECT_EQ(t.slots[0].token.start_index, 0u);
  EXPECT_EQ(t.slots[0].required, false);
  EXPECT_EQ(t.slots[1].token.content, "header");
  EXPECT_EQ(t.slots[1].required, true);
  // The fill sits inside a c-if, so the mark must pass through the nodes between it and the card.
  EXPECT_TRUE(body_node_at(t, 3).contains_fills);
  EXPECT_FALSE(body_node_at(t, 4).contains_fills);
}

TEST(ParseStructure, NestingDeeperThanTheTreeLimitIsRefused) {
  std::string ok, deep;
  for (std::size_t i = 0; i < kMaxNodeDepth; ++i) ok += "<div>";
  for (std::size_t i = 0; i < kMaxNodeDepth; ++i) ok += "</div>";
  auto fine = parse_template(ok);
  ASSERT_TRUE(fine.ok());
  // Exactly the limit is accepted; one level more is refused below.
  EXPECT_EQ(body_depth(fine.value()), kMaxNodeDepth);

  for (int i = 0; i < 100000; ++i) deep += "<div>";
  auto refused = parse_template(deep);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(test_support::short_message(refused.error()), "Elements are nested too deeply: more than 1000 levels");
  // The error points at the first tag over the limit: each '<div>' is five bytes, so that tag
  // starts at five times the limit. The tags after it do not matter, nor does it that none is
  // closed.
  EXPECT_EQ(to_parse_diagnostic(refused.error()).start_index, 5u * kMaxNodeDepth);

  // A text container one level below the limit would pass it.
  std::string script = ok.substr(0, 5 * kMaxNodeDepth) + "<script></script>";
  // The substring keeps the opening tags alone, so this message also shows that depth is refused
  // before unclosed tags are reported.
  auto container = parse_template(script);
  ASSERT_FALSE(container.ok());
  EXPECT_EQ(test_support::short_message(container.error()), "Elements are nested too deeply: more than 1000 levels");
}

// The parser counts the depth of the tree it makes; the count is what a
// walk of the tree finds, for every kind of node with a body.
TEST(ParseStructure, CountedDepthIsTheWalkedDepth) {
  // Void and self-closing tags add no level. A raw block counts as one whatever is written in it,
  // as its content is text, and markup inside an attribute value does not add to the depth of the
  // elements.
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0},
      {"text {{ x }} {# c #}", 0},
      {"<br><img src=x><c-icon />", 0},
      {"<p></p>", 1},
      {"<script>a < b</script>", 1},
      {"<div><textarea>{{ x }}</textarea></div>", 2},
      {"<c-raw><div><div></div></div></c-raw>", 1},
      {"<ul><li><c-raw>x</c-raw></li></ul><p></p>", 3},
      {"<c-card><c-if cond=\"a\"><c-fill name=\"b\"><i>x</i></c-fill></c-if></c-card>", 4},
      {"<c-for each=\"x in xs\"><p>{{ x }}</p></c-for><c-empty>none</c-empty><b><br></b>", 2},
      {"<c-list c-header=\"<> <b><i>deep</i></b> </>\"></c-list>", 1},
      {"<div><title>t</title><style>a{}</style></div><div><div><div></div></div></div>", 3},
  };
  for (const auto& [text, depth] : cases) {
    SCOPED_TRACE(text);
    Template t = parse_ok(text);
    EXPECT_EQ(walk_body_depth(t), depth);
    EXPECT_EQ(body_depth(t), depth);
    // The count must survive copying the template.
    EXPECT_EQ(body_depth(Template(t)), depth);
  }
  // Nesting of every shape a small generator makes, up to the tree's limit.
  std::uint32_t seed = 12345;
  // A small linear congruential generator: unsigned overflow wraps, so the same seed gives the
  // same texts everywhere. The high bits are used because the low ones repeat after short periods.
  // The result is in 0 to n - 1, and n must not be zero.
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char* const leaves[] = {"<br>", "x", "{{ y }}", "<script>s</script>", "<c-raw>r</c-raw>", "<c-x />"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    std::vector<int> open;
    // The first 190 rounds take 1 to 60 steps, the last ten up to 3000, to reach deeper nesting.
    const std::size_t steps = 1 + next(round < 190 ? 60 : 3000);
    for (std::size_t i = 0; i < steps; ++i) {
      const std::uint32_t pick = next(10);
      // One level is kept free because two of the leaves, the script and the raw block, have a
      // body and add a level themselves. At that ceiling a pick below 4 falls into the next branch
      // and closes a tag instead.
      if (pick < 4 && open.size() < kMaxNodeDepth - 1) {
        open.push_back(static_cast<int>(next(2)));
        text += open.back() ? "<div>" : "<p>";
      } else if (pick < 7 && !open.empty()) {
        text += open.back() ? "</div>" : "</p>";
        open.pop_back();
      } else {
        text += leaves[next(6)];
      }
    }
    // Tags still open are closed innermost first; otherwise the parse would fail as unclosed.
    while (!open.empty()) {
      text += open.back() ? "</div>" : "</p>";
      open.pop_back();
    }
    SCOPED_TRACE(text.substr(0, 200));
    Template t = parse_ok(text);
    EXPECT_EQ(body_depth(t), walk_body_depth(t));
  }
}

}  // namespace
}  // namespace velto::template_parser
