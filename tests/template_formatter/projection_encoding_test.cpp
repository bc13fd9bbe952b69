// The byte encoding of contract projections: equal encodings exactly for
// equal projections, at any depth.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "template_formatter/projection.h"
#include "template_formatter/projection_encoding.h"

namespace velto::template_formatter {
namespace {

// A structural gap that remembers the white space it stood for. Tests pass different text here to
// show that neither equality nor the encoding looks at it, whereas the text of an exact gap
// counts.
GapProjection structural(std::string stood_for = "") {
  GapProjection g = GapProjection::structural();
  g.text = std::move(stood_for);
  return g;
}

// Items and gaps are separate lists. The usual shape has one gap more than items, one before each
// item and one at the end, so an empty body has a single gap. Nothing here enforces that, which
// lets a test build other shapes.
BodyProjection body_of(std::vector<ItemProjection> items, std::vector<GapProjection> gaps) {
  BodyProjection b;
  b.items = std::move(items);
  b.gaps = std::move(gaps);
  return b;
}

ItemProjection text(std::string t) { return ItemProjection{TextItem{std::move(t)}}; }

// The comments belong to the document and not to its body, so two documents may share a body and
// still differ.
DocumentProjection document(BodyProjection body, std::vector<CommentProjection> comments = {}) {
  DocumentProjection d;
  d.body = std::move(body);
  d.comments = std::move(comments);
  return d;
}

// A document of one item between two structural gaps.
DocumentProjection holding(ItemProjection item) {
  // Built with push_back because an initializer list would copy the item, while this moves it
  // along with whatever tree it holds.
  std::vector<ItemProjection> items;
  items.push_back(std::move(item));
  return document(body_of(std::move(items), {structural(), structural()}));
}

// The defaults are a double quote and no value. Tests for quotes or kinds start from this and
// change one field, so that field is the sole difference within the pair.
AttrProjection attr(std::string key, ValueProjection value = {}) {
  AttrProjection a;
  a.key = std::move(key);
  a.quote_char = '"';
  a.value = std::move(value);
  return a;
}

// A `div` with an end tag, the attributes given and a body holding `inner`.
NodeProjection div(std::vector<AttrProjection> attrs, BodyProjection inner) {
  NodeProjection n;
  n.start_tag.name = "div";
  // The order list names each attribute by key, so it has to be filled before the next line moves
  // the attributes away. It is also where start tag comments are placed among them.
  for (const AttrProjection& a : attrs) n.start_tag.item_order.push_back({ItemOrderEntry::Kind::Attr, a.key});
  n.start_tag.attrs = std::move(attrs);
  n.end_tag = EndTagProjection{"div", "</div>", {}};
  n.body = std::move(inner);
  return n;
}

DocumentProjection with_node(NodeProjection n) { return holding(ItemProjection{std::move(n)}); }

// Puts the value on attribute `x` of an otherwise fixed `div`, so two results differ just where
// their values do.
DocumentProjection with_value(ValueProjection v) {
  std::vector<AttrProjection> attrs;
  attrs.push_back(attr("x", std::move(v)));
  return with_node(div(std::move(attrs), body_of({}, {structural()})));
}

// The inner document is held through a pointer, which is what lets a document contain values that
// contain documents. Prefix and suffix are the text around the template inside the value.
ValueProjection template_value(DocumentProjection inner, std::string prefix = "<", std::string suffix = ">") {
  return ValueProjection{
      TemplateValue{std::move(prefix), std::make_unique<DocumentProjection>(std::move(inner)), std::move(suffix)}};
}

// `whole` and `rest` are optional, and an absent one is not the same as an empty string: the
// encoding has to record presence as well as text.
ValueProjection fill_data(std::optional<std::string> whole, std::vector<std::pair<std::string, std::string>> fields,
                          std::optional<std::string> rest) {
  return ValueProjection{FillDataValue{std::move(whole), std::move(fields), std::move(rest)}};
}

using Make = std::function<DocumentProjection()>;

// A row holds functions that build its two projections, not the projections themselves, so the
// shared table stays unchanged while each caller gets fresh values it may move from.
struct Case {
  const char* what;
  Make a, b;
  // The expected answer for both `==` and the comparison of encodings.
  bool equal;
};

// Built once, on the first call, and returned by reference. The test below maps a projection's
// index back to its row, so it depends on the order of this table staying fixed.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"structural gaps, whatever they stood for", [] { return document(body_of({}, {structural(" ")})); },
       [] { return document(body_of({}, {structural("\n\n  ")})); }, true},
      {"structural and empty exact gap", [] { return document(body_of({}, {structural()})); },
       [] { return document(body_of({}, {GapProjection::exact("")})); }, false},
      {"exact gaps of other white space", [] { return document(body_of({}, {GapProjection::exact(" ")})); },
       [] { return document(body_of({}, {GapProjection::exact("  ")})); }, false},
      {"the same exact gap", [] { return document(body_of({}, {GapProjection::exact("\n")})); },
       [] { return document(body_of({}, {GapProjection::exact("\n")})); }, true},
      {"a text cut in other places",
       [] {
         // Both sides read "abc" when joined, as "ab" + "c" and as "a" + "bc". An encoding that
         // wrote texts one after another without marking their ends would take them for equal.
         std::vector<ItemProjection> items;
         items.push_back(text("ab"));
         items.push_back(text("c"));
         return document(body_of(std::move(items), {structural(), structural(), structural()}));
       },
       [] {
         std::vector<ItemProjection> items;
         items.push_back(text("a"));
         items.push_back(text("bc"));
         return document(body_of(std::move(items), {structural(), structural(), structural()}));
       },
       false},
      {"a gap more, an item less",
       [] {
         // Two gaps with no item between them, against two gaps around an empty text. The item
         // adds no characters, so its presence has to show in the encoding by itself.
         return document(body_of({}, {structural(), structural()}));
       },
       [] { return holding(text("")); }, false},
      {"item kinds with one text", [] { return holding(ItemProjection{ExprItem{"x"}}); },
       [] { return holding(ItemProjection{TextItem{"x"}}); }, false},
      {"template comment and text", [] { return holding(ItemProjection{TemplateCommentItem{"{# x #}"}}); },
       [] { return holding(ItemProjection{TextItem{"{# x #}"}}); }, false},
      {"no value and an empty exact one", [] { return with_value({}); },
       [] { return with_value(ValueProjection{ExactValue{""}}); }, false},
      {"the same exact value", [] { return with_value(ValueProjection{ExactValue{"a b"}}); },
       [] { return with_value(ValueProjection{ExactValue{"a b"}}); }, true},
      {"python syntax",
       [] {
         return with_value(ValueProjection{PythonValue{"Name{\"a\"}", {}}});
       },
       [] {
         return with_value(ValueProjection{PythonValue{"Name{\"b\"}", {}}});
       },
       false},
      {"python comments split apart",
       [] {
         // Joined, both comment lists read "ab", so the number of comments and the end of each
         // must be encoded.
         return with_value(ValueProjection{PythonValue{"x", {"a", "b"}}});
       },
       [] {
         return with_value(ValueProjection{PythonValue{"x", {"ab"}}});
       },
       false},
      {"python and exact with one text",
       [] {
         // The same "x" held as Python and as exact text: the kind of value has to be encoded
         // along with its content.
         return with_value(ValueProjection{PythonValue{"x", {}}});
       },
       [] { return with_value(ValueProjection{ExactValue{"x"}}); }, false},
      {"fill data without and with an empty whole",
       [] { return with_value(fill_data(std::nullopt, {}, std::nullopt)); },
       [] { return with_value(fill_data("", {}, std::nullopt)); }, false},
      {"fill data whole or rest", [] { return with_value(fill_data("a", {}, std::nullopt)); },
       [] { return with_value(fill_data(std::nullopt, {}, "a")); }, false},
      {"fill data fields",
       [] {
         // The pairs ("a", "b") and ("ab", "") join to the same text, so the boundary between a
         // field's two strings has to count.
         return with_value(fill_data(std::nullopt, {{"a", "b"}}, std::nullopt));
       },
       [] {
         return with_value(fill_data(std::nullopt, {{"ab", ""}}, std::nullopt));
       },
       false},
      {"the same fill data",
       [] {
         // Fills each part of the value at once, to show that equal content built twice gives
         // equal bytes.
         return with_value(fill_data("w", {{"a", "b"}, {"c", "d"}}, "r"));
       },
       [] {
         return with_value(fill_data("w", {{"a", "b"}, {"c", "d"}}, "r"));
       },
       true},
      {"nested templates whose structural gaps stood for other space",
       [] { return with_value(template_value(holding(text("t")))); },
       [] {
         // The other side builds its gaps with empty text. The rule that structural gaps ignore
         // what they stood for must also hold in a document inside an attribute value.
         std::vector<ItemProjection> items;
         items.push_back(text("t"));
         return with_value(template_value(document(body_of(std::move(items), {structural("\n"), structural(" ")}))));
       },
       true},
      {"nested templates of other bodies", [] { return with_value(template_value(holding(text("t")))); },
       [] { return with_value(template_value(holding(text("u")))); }, false},
      {"nested templates with other comments", [] { return with_value(template_value(holding(text("t")), "", "")); },
       [] {
         // Takes the same body as the other side and adds a comment to the inner document, so a
         // nested document must be encoded with its comments and not as a body alone.
         return with_value(
             template_value(document(holding(text("t")).body, {{CommentProjectionKind::Html, "<!---->"}}), "", ""));
       },
       false},
      {"text around a nested template", [] { return with_value(template_value(holding(text("t")), "ab", "")); },
       [] { return with_value(template_value(holding(text("t")), "a", "b")); }, false},
      {"a nested template and exact text",
       [] { return with_value(template_value(document(body_of({}, {GapProjection::exact("")})), "", "")); },
       [] { return with_value(ValueProjection{ExactValue{""}}); }, false},
      {"attributes in another order",
       [] {
         // The helper derives the order list from the attributes, so the two sides differ in both
         // lists.
         std::vector<AttrProjection> attrs;
         attrs.push_back(attr("a"));
         attrs.push_back(attr("b"));
         return with_node(div(std::move(attrs), body_of({}, {structural()})));
       },
       [] {
         std::vector<AttrProjection> attrs;
         attrs.push_back(attr("b"));
         attrs.push_back(attr("a"));
         return with_node(div(std::move(attrs), body_of({}, {structural()})));
       },
       false},
      {"a start tag comment among the attributes", [] { return with_node(div({}, body_of({}, {structural()}))); },
       [] {
         // The comment is added to the order list alone. The attribute list stays empty on both
         // sides, so that one entry has to make the difference.
         NodeProjection n = div({}, body_of({}, {structural()}));
         n.start_tag.item_order.push_back({ItemOrderEntry::Kind::Comment, "{# c #}"});
         return with_node(std::move(n));
       },
       false},
      {"unquoted and quoted attribute",
       [] {
         std::vector<AttrProjection> attrs;
         attrs.push_back(attr("a"));
         // Clears the quote, so this side has no quote character while the other has the default
         // one. Absence must be encoded as a state of its own.
         attrs.back().quote_char.reset();
         return with_node(div(std::move(attrs), body_of({}, {structural()})));
       },
       [] {
         std::vector<AttrProjection> attrs;
         attrs.push_back(attr("a"));
         return with_node(div(std::move(attrs), body_of({}, {structural()})));
       },
       false},
      {"another quote character",
       [] {
         std::vector<AttrProjection> attrs;
         attrs.push_back(attr("a", ValueProjection{ExactValue{"x"}}));
         // Quoted on both sides, with the same value, so which quote character is used counts too
         // and not just whether there is one.
         attrs.back().quote_char = '\'';
         return with_node(div(std::move(attrs), body_of({}, {structural()})));
       },
       [] {
         std::vector<AttrProjection> attrs;
         attrs.push_back(attr("a", ValueProjection{ExactValue{"x"}}));
         return with_node(div(std::move(attrs), body_of({}, {structural()})));
       },
       false},
      {"attribute kinds",
       [] {
         std::vector<AttrProjection> attrs;
         attrs.push_back(attr("a"));
         // The other side keeps the kind that a fresh attribute has, so the kind is what tells the
         // two apart.
         attrs.back().kind = HtmlAttrKind::Expression;
         return with_node(div(std::move(attrs), body_of({}, {structural()})));
       },
       [] {
         std::vector<AttrProjection> attrs;
         attrs.push_back(attr("a"));
         return with_node(div(std::move(attrs), body_of({}, {structural()})));
       },
       false},
      {"document comment kinds",
       [] {
         // Two document comments with one text and different kinds.
         return document(body_of({}, {structural()}), {{CommentProjectionKind::Template, "x"}});
       },
       [] {
         return document(body_of({}, {structural()}), {{CommentProjectionKind::Python, "x"}});
       },
       false},
      {"document comment texts",
       [] {
         // Two comments "a" and "b" against a single "ab", the same boundary question for the
         // document's own list.
         return document(body_of({}, {structural()}),
                         {{CommentProjectionKind::Html, "a"}, {CommentProjectionKind::Html, "b"}});
       },
       [] {
         return document(body_of({}, {structural()}), {{CommentProjectionKind::Html, "ab"}});
       },
       false},
      {"end tag comments", [] { return with_node(div({}, body_of({}, {structural()}))); },
       [] {
         NodeProjection n = div({}, body_of({}, {structural()}));
         // An empty comment adds no text at all, so this row can differ only if the length of the
         // list is encoded.
         n.end_tag->comments.push_back("");
         return with_node(std::move(n));
       },
       false},
      {"a self-closing node and one with an empty body",
       [] {
         // Both nodes carry the self-closing flag. This one has no body, while the other has a
         // body without items or gaps, so a missing body must not be encoded like an empty one.
         NodeProjection n;
         n.start_tag.name = "div";
         n.start_tag.is_self_closing = true;
         return with_node(std::move(n));
       },
       [] {
         NodeProjection n;
         n.start_tag.name = "div";
         n.start_tag.is_self_closing = true;
         n.body.emplace();
         return with_node(std::move(n));
       },
       false},
      {"a node without and with its end tag",
       [] {
         NodeProjection n = div({}, body_of({}, {structural()}));
         // Removes the end tag but keeps the body, so the tag's absence has to show even when the
         // rest of the node is the same.
         n.end_tag.reset();
         return with_node(std::move(n));
       },
       [] { return with_node(div({}, body_of({}, {structural()}))); }, false},
      {"self-closing flag",
       [] {
         NodeProjection n;
         n.start_tag.name = "br";
         return with_node(std::move(n));
       },
       [] {
         NodeProjection n;
         n.start_tag.name = "br";
         n.start_tag.is_self_closing = true;
         return with_node(std::move(n));
       },
       false},
      // Nested bodies follow their parent's: their order must still count.
      {"sibling bodies swapped",
       [] {
         // Both sides hold the same two bodies under equal parents, so only the order in which the
         // bodies are written can tell them apart.
         std::vector<ItemProjection> items;
         items.push_back(ItemProjection{div({}, holding(text("a")).body)});
         items.push_back(ItemProjection{div({}, holding(text("b")).body)});
         return document(body_of(std::move(items), {structural(), structural(), structural()}));
       },
       [] {
         std::vector<ItemProjection> items;
         items.push_back(ItemProjection{div({}, holding(text("b")).body)});
         items.push_back(ItemProjection{div({}, holding(text("a")).body)});
         return document(body_of(std::move(items), {structural(), structural(), structural()}));
       },
       false},
      {"a body nested one level deeper",
       [] {
         // Both sides consist of three `div` elements and one text "a". Here the text is in the
         // inner `div` of the first item and the second item is empty; on the other side those two
         // bodies are swapped. If bodies are written apart from their nodes, the sequence must
         // still show which body belongs to which node.
         std::vector<ItemProjection> items;
         items.push_back(ItemProjection{div({}, with_node(div({}, holding(text("a")).body)).body)});
         items.push_back(ItemProjection{div({}, body_of({}, {structural()}))});
         return document(body_of(std::move(items), {structural(), structural(), structural()}));
       },
       [] {
         std::vector<ItemProjection> items;
         items.push_back(ItemProjection{div({}, with_node(div({}, body_of({}, {structural()}))).body)});
         items.push_back(ItemProjection{div({}, holding(text("a")).body)});
         return document(body_of(std::move(items), {structural(), structural(), structural()}));
       },
       false},
  };
  return table;
}

// Each pair as the table says, and the encodings agree with equality across
// every two projections of the table.
TEST(ProjectionEncoding, EqualExactlyForEqualProjections) {
  std::vector<DocumentProjection> all;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    DocumentProjection a = c.a(), b = c.b();
    // Equality is checked against the table as well, so a wrong `==` is caught here. Otherwise the
    // comparison across all pairs below could pass with both operators wrong in the same way.
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(encode_projection(a) == encode_projection(b), c.equal);
    // Moved only after the checks above are done with them. Row k lands at positions 2k and 2k +
    // 1, which is why i / 2 gives the row's name in the failure message below.
    all.push_back(std::move(a));
    all.push_back(std::move(b));
  }
  std::vector<std::string> encoded;
  // Each projection is encoded once up front, so the double loop compares finished strings instead
  // of encoding again for each pair.
  for (const DocumentProjection& d : all) encoded.push_back(encode_projection(d));
  // Covers pairs from different rows, for which the table states nothing: there `==` is the
  // reference, and the encodings must agree with it in both directions. That catches two unrelated
  // shapes that happen to share their bytes.
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = 0; j < all.size(); ++j)
      EXPECT_EQ(encoded[i] == encoded[j], all[i] == all[j]) << cases()[i / 2].what << " / " << cases()[j / 2].what;
}

// `depth` levels, alternately a node's body and a template in an attribute
// value, `innermost` at the bottom.
DocumentProjection deep(std::size_t depth, const std::string& innermost) {
  // Builds from the inside out, so the last pass of the loop makes the outermost level. With a
  // depth of 2, the text goes into a `div`, and that document then becomes the template in
  // attribute `x` of another `div`.
  DocumentProjection d = holding(text(innermost));
  for (std::size_t i = 0; i < depth; ++i) {
    if (i % 2 == 0) {
      // Takes just the body, since a node holds a body and not a document; nothing is lost because
      // these documents have no comments. The right side is finished before the assignment, so
      // moving out of `d` here is in order. Moving also keeps the cost of a level constant, where
      // copying would repeat the whole tree built so far.
      d = with_node(div({}, std::move(d.body)));
    } else {
      // Here the whole document is kept, as a template value owns one.
      d = with_value(template_value(std::move(d)));
    }
  }
  return d;
}

TEST(ProjectionEncoding, DeepProjectionsEncodeWithoutRecursion) {
  // Far deeper than the call stack would take, one frame per level.
  constexpr std::size_t kDepth = 200000;
  // Building, encoding, and destroying the value all happen at this depth, so moves and
  // destructors must manage without a call per level just as the encoder does.
  const DocumentProjection a = deep(kDepth, "x");
  const std::string encoded = encode_projection(a);
  EXPECT_EQ(encoded, encode_projection(deep(kDepth, "x")));
  // The sole difference is the innermost text, below 200000 levels, so the encoder cannot stop
  // early or cut off deep content.
  EXPECT_NE(encoded, encode_projection(deep(kDepth, "y")));
  // One level less also changes the outermost form: the last pass has index 199999, which is odd
  // and gives a template value, against 199998, which is even and gives a plain body.
  EXPECT_NE(encoded, encode_projection(deep(kDepth - 1, "x")));
}

}  // namespace
}  // namespace velto::template_formatter
