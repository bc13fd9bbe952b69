// The contract projection of templates: which white space is free, what
// stays verbatim, how Python parts compare, and the errors of a projection
// whose tree does not match its text.
#include <gtest/gtest.h>

#include <string>

#include "template_formatter/document_projection.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/python_projection.h"
#include "template_formatter/tag_projection.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

// A text that fails to project is recorded as a non-fatal failure and gives an empty projection,
// so the calling test runs on. Comparing two such results would find them equal, but the test has
// failed by then.
DocumentProjection project(const std::string& text) {
  auto p = build_contract_projection(text);
  EXPECT_TRUE(p.ok()) << text << ": " << (p.ok() ? "" : p.error().display());
  if (!p.ok()) return {};
  return std::move(p.value());
}

// Success gives the plain text "no error", so a check on the start of the message fails readably
// instead of reading an error that is not there.
std::string error_of(const std::string& text) {
  auto p = build_contract_projection(text);
  return p.ok() ? "no error" : p.error().display();
}

// Each gap is followed by one space, so expected strings end in a space too. A list of n items has
// n + 1 gaps: one before each item and one after the last.
std::string gaps(const std::string& text) {
  DocumentProjection d = project(text);
  std::string out;
  for (const auto& g : d.body.gaps) out += render_projection(g, RenderStyle::OneLine) + " ";
  return out;
}

// The label only names the fragment in error messages. A fragment that does not parse fails the
// test and gives an empty value, which keeps the comparison in the caller well defined.
PythonValue python(std::string_view text, std::string_view label = "template expression") {
  auto p = project_python_expression(text, label);
  EXPECT_TRUE(p.ok()) << text;
  return p.ok() ? p.value() : PythonValue{};
}

// The first text is the reference for the others. It is also projected again and compared with
// itself, which shows that projecting the same text twice gives equal results.
void expect_same(const std::vector<std::string>& texts) {
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    EXPECT_EQ(project(texts[0]), project(t));
  }
}

// If one side did not parse, its empty projection would differ from the other and this check would
// pass; the expectation inside project() still fails the test in that case.
void expect_differ(const std::string& a, const std::string& b) {
  SCOPED_TRACE(a + " / " + b);
  EXPECT_FALSE(project(a) == project(b));
}

TEST(PythonProjection, LayoutAndParenthesesDoNotCountValuesDo) {
  // Equality is checked on whole values, comments included, while the inequalities below look at
  // the syntax alone, so that the difference is known to lie there.
  EXPECT_EQ(python("a+b"), python("a + b"));
  EXPECT_EQ(python("a+b"), python("(a + b)"));
  EXPECT_EQ(python("\n  a  +  b \n  "), python("a+b"));
  EXPECT_NE(python("a+b").syntax, python("a-b").syntax);
  EXPECT_EQ(python("'x'").syntax, python("\"x\"").syntax);
  // The case of a number's prefix and of its exponent mark is free, as the quote character of a
  // string is.
  EXPECT_EQ(python("0XFF + 1E3").syntax, python("0xff + 1e3").syntax);
  EXPECT_NE(python("f(a, b=1)").syntax, python("f(a, c=1)").syntax);
  // Both calls use the same names in the same order; only the nesting tells a call of a call from
  // one call with two arguments.
  EXPECT_NE(python("f(a)(b)").syntax, python("f(a, b)").syntax);
  EXPECT_NE(python("x[1:2]").syntax, python("x[1:]").syntax);
  EXPECT_EQ(python("a").comments.size(), 0u);
  // One line, whatever the constants hold.
  EXPECT_EQ(python("'a\\nb\\x00\"'").syntax.find('\n'), std::string::npos);
}

TEST(PythonProjection, CommentsAreAnchoredToTheirNeighbours) {
  // An entry has four parts: the trimmed comment text, the token before it, whether it shares a
  // line with that token, and the token after it. Here the closing parenthesis comes before the
  // comment on the same line and nothing follows, hence true and None.
  EXPECT_EQ(python("f(x)  # note").comments, std::vector<std::string>{"note|Some(\"Rpar:)\")|true|None"});
  EXPECT_EQ(python("f(x) # note"), python("f(x)  #  note  "));
  EXPECT_EQ(python("f(x,  # one\n  y)").comments,
            std::vector<std::string>{"one|Some(\"Comma:,\")|true|Some(\"Name:y\")"});
  // Both comments stand between x and the closing parenthesis, so their neighbours are the same;
  // only the flag for sharing a line with the token before can differ.
  EXPECT_NE(python("f(x  # note\n)").comments, python("f(x\n  # note\n)").comments);
  // With no token before it, a comment has None as its first anchor and false as its flag.
  EXPECT_EQ(python("# lead\nx").comments, std::vector<std::string>{"lead|None|false|Some(\"Name:x\")"});
}

TEST(PythonProjection, ExpressionsReadAsIfInParentheses) {
  // Templates accept a line break inside an operation; the parentheses they
  // read it in take no part in the anchors.
  EXPECT_EQ(python("a +\n b"), python("a + b"));
  EXPECT_EQ(python("a +  # c\n b").comments, std::vector<std::string>{"c|Some(\"Plus:+\")|true|Some(\"Name:b\")"});
  EXPECT_EQ(python("a and\n b  # c").comments, std::vector<std::string>{"c|Some(\"Name:b\")|true|None"});
  // Put into parentheses without a check, this would become "(a) + (b)", which is valid Python.
  // The fragment on its own is not an expression, so it has to be refused.
  auto p = project_python_expression("a) + (b", "template expression");
  EXPECT_FALSE(p.ok());
}

TEST(PythonProjection, UnparsableFragmentsNameTheirRange) {
  auto p = project_python_expression("a +", "template expression");
  ASSERT_FALSE(p.ok());
  // The message is only read after the assertion above, because a successful result holds no error
  // to show.
  const std::string text = p.error().display();
  EXPECT_TRUE(text.starts_with("Python projection failed for template expression: ")) << text;
  EXPECT_NE(text.find(" at byte range "), std::string::npos) << text;
  // The message ends with the byte range, so its last character is a digit. The cast is needed
  // because std::isdigit is undefined for a negative char.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text.back()))) << text;
}

// A memo gives what a fresh projection gives, keeps no failure (each keeps
// its own label), and serves a whole document's fragments the second time.
TEST(PythonProjection, MemoAnswersAsAFreshProjection) {
  // One memo serves the whole test, so later steps run against entries that earlier ones left
  // behind.
  PythonProjectionMemo memo;
  // The last fragment repeats the first, so its projection is asked for when the memo already
  // holds it. The others are new to the memo and fill it.
  for (const char* fragment : {"f( x )  # why", "a\n  + b", "(None for x in  y\n)", "f( x )  # why"}) {
    auto fresh = project_python_expression(fragment, "template expression");
    auto kept = project_python_expression(fragment, "template expression", &memo);
    ASSERT_TRUE(fresh.ok() && kept.ok()) << fragment;
    EXPECT_EQ(kept.value(), fresh.value()) << fragment;
    ASSERT_NE(memo.find(fragment), nullptr) << fragment;
    // An expression item's text, fresh and kept, renders that projection.
    const std::string rendered = render_projection(ValueProjection{fresh.value()}, RenderStyle::OneLine);
    // The three passes take no memo, then the memo, then the memo again once it holds the text.
    // The cast gives the list one element type; a bare nullptr beside &memo would not compile.
    for (PythonProjectionMemo* m : {static_cast<PythonProjectionMemo*>(nullptr), &memo, &memo}) {
      auto item_text = project_expression_item_text(fragment, m);
      ASSERT_TRUE(item_text.ok()) << fragment;
      EXPECT_EQ(item_text.value(), rendered) << fragment;
    }
    ASSERT_NE(memo.find_item_text(fragment), nullptr) << fragment;
  }
  // The same bad fragment is tried under two labels with one memo. Had the first failure been
  // kept, the second would come back with "template expression" in place of "c-for clause".
  for (const char* label : {"template expression", "c-for clause"}) {
    auto failed = project_python_expression("a +", label, &memo);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().display().find(label), std::string::npos) << label;
  }
  EXPECT_EQ(memo.find("a +"), nullptr);
  // This function takes no label of its own, and its failures name the fragment a template
  // expression.
  auto failed_item = project_expression_item_text("a +", &memo);
  ASSERT_FALSE(failed_item.ok());
  EXPECT_NE(failed_item.error().display().find("template expression"), std::string::npos);
  EXPECT_EQ(memo.find_item_text("a +"), nullptr);
  // The text puts Python in an attribute condition, a loop clause, an expression in a body, and
  // both a condition and an expression of a template nested in an attribute value.
  const std::string text =
      "<p c-if=\"a  and b\" c-for=\"x in  rows\">{{ f( x ) }}</p>"
      "<c-card c-header=\"<> <b c-if='y  or z'>{{ g(y) }}</b> </>\"></c-card>";
  auto tree = template_parser::parse_template(text);
  ASSERT_TRUE(tree.ok());
  // All three projections use the same text and tree, so only the memo can make them differ. The
  // first has none and is the reference, the second fills the memo, and the third finds it filled.
  auto plain = project_document(text, tree.value());
  auto first = project_document(text, tree.value(), &memo);
  auto second = project_document(text, tree.value(), &memo);
  ASSERT_TRUE(plain.ok() && first.ok() && second.ok());
  EXPECT_TRUE(first.value() == plain.value());
  EXPECT_TRUE(second.value() == plain.value());
  EXPECT_NE(memo.find("y  or z"), nullptr);  // inside a nested template
  EXPECT_NE(memo.find("a  and b"), nullptr);
}

TEST(DocumentProjection, GapsAtTheTopLevel) {
  // A document without items still has one gap.
  EXPECT_EQ(gaps(""), "Exact(\"\") ");
  EXPECT_EQ(gaps("<div></div>"), "Exact(\"\") Exact(\"\") ");
  // The gaps of one list are judged one by one here: nothing stands before the element, so that
  // gap is an exact empty string, while the line break after it is free white space.
  EXPECT_EQ(gaps("<div></div>\n"), "Exact(\"\") Structural ");
  EXPECT_EQ(gaps("\n\n<div></div>\n<p>x</p>\n"), "Structural Structural Structural ");
  // Any inline item keeps every gap of its list exact.
  EXPECT_EQ(gaps("<div></div>\n{{ x }}\n"), "Exact(\"\") Exact(\"\\n\") Exact(\"\\n\") ");
  // The spaces round the word belong to the text item, so all four gaps about the three items are
  // empty.
  EXPECT_EQ(gaps("<div></div> hello <p></p>"), "Exact(\"\") Exact(\"\") Exact(\"\") Exact(\"\") ");
  DocumentProjection empty = project("");
  EXPECT_TRUE(empty.body.items.empty());
  EXPECT_TRUE(empty.comments.empty());
}

TEST(DocumentProjection, WhiteSpaceBetweenBlocksIsFreeAndTextIsContent) {
  // Inside a div that holds only blocks, even having no white space at all equals having some. The
  // next two checks show that the top level is stricter.
  expect_same(
      {"<div><p>a</p><p>b</p></div>", "<div>\n  <p>a</p>\n\n\n   <p>b</p>\n</div>", "<div>  <p>a</p>\t<p>b</p></div>"});
  // At the top level it counts whether there is white space after the element: none gives an exact
  // empty gap, a line break a structural one. How much there is does not count, as the next check
  // shows.
  expect_differ("<div></div>", "<div></div>\n");
  expect_same({"<div></div>\n", "<div></div>\n\n\n"});
  // The elements inside are the same blocks as above; it is the span round them that makes the
  // space between them count.
  expect_differ("<span><p>a</p> <p>b</p></span>", "<span><p>a</p><p>b</p></span>");
  expect_differ("<div>  Hello  </div>", "<div>Hello</div>");
  // The expression among the blocks makes every gap of the div exact, so the line break before the
  // first paragraph counts although no text touches it.
  expect_differ("<div><p>a</p>{{ x }}<p>b</p></div>", "<div>\n<p>a</p>{{ x }}<p>b</p></div>");
  expect_differ("<pre>\n<p>a</p></pre>", "<pre><p>a</p></pre>");
  // A text that is only white space is part of the gap.
  DocumentProjection d = project("<div>  <p>a</p>  </div>");
  // The reference points into the local projection, which therefore has to be a named variable
  // that outlives it.
  const auto& node = *d.body.items[0].node();
  EXPECT_EQ(node.body->items.size(), 1u);
  // An expression compares by its Python form.
  expect_same({"<p>{{ a+b }}</p>", "<p>{{a + b}}</p>", "<p>{{\n  (a + b)\n}}</p>"});
  expect_differ("<p>{{ a+b }}</p>", "<p>{{ a-b }}</p>");
}

// An element moves as a whole: in the body of an element that its layout
// leaves as written, the indentation of each line is free; every line
// break, every other byte, and the lines of raw elements, attribute values,
// comments and the top level stay.
TEST(DocumentProjection, IndentationInBodiesLeftAsWrittenIsFree) {
  // This is the reference for the equal and the unequal texts. Each unequal one makes a single
  // edit: a line break turned into spaces (after the b, then before the card), a blank line, a
  // doubled space, a changed letter, trailing spaces, a carriage return, and a space in an end
  // tag.
  const std::string moved = "<div>\n  <section>\n    <c-card/>\n    Hello <b>you</b>\n  there\n  </section>\n</div>\n";
  // The second text has no indentation at all and the third mixes tabs and spaces in uneven
  // amounts, but both break their lines at the same places as the first.
  expect_same({moved, "<div>\n<section>\n<c-card/>\nHello <b>you</b>\nthere\n</section>\n</div>\n",
               "<div>\n    <section>\n\t\t  <c-card/>\n        Hello <b>you</b>\n\tthere\n    </section>\n</div>\n"});
  // Any other edit inside such a body is a change.
  for (const char* other :
       {"<div>\n  <section>\n    <c-card/>\n    Hello <b>you</b>  there\n  </section>\n</div>\n",
        "<div>\n  <section>    <c-card/>\n    Hello <b>you</b>\n  there\n  </section>\n</div>\n",
        "<div>\n  <section>\n    <c-card/>\n\n    Hello <b>you</b>\n  there\n  </section>\n</div>\n",
        "<div>\n  <section>\n    <c-card/>\n    Hello  <b>you</b>\n  there\n  </section>\n</div>\n",
        "<div>\n  <section>\n    <c-card/>\n    Hallo <b>you</b>\n  there\n  </section>\n</div>\n",
        "<div>\n  <section>\n    <c-card/>  \n    Hello <b>you</b>\n  there\n  </section>\n</div>\n",
        "<div>\n  <section>\n    <c-card/>\r\n    Hello <b>you</b>\n  there\n  </section>\n</div>\n",
        "<div>\n  <section>\n    <c-card/>\n    Hello <b>you</b>\n  there\n  </section >\n</div>\n"})
    expect_differ(moved, other);
  // Lines that begin inside a raw element, a comment, an attribute value or
  // at the top level keep their indentation.
  expect_differ("<div><c-a/><pre>\n  x\n</pre></div>", "<div><c-a/><pre>\n x\n</pre></div>");
  // The changed line starts in a b element, not directly in the pre. Being raw reaches down to the
  // elements inside.
  expect_differ("<div><c-a/><pre><b>\n  x\n</b></pre></div>", "<div><c-a/><pre><b>\n x\n</b></pre></div>");
  expect_differ("<div><c-a/><!-- a\n  b --></div>", "<div><c-a/><!-- a\n b --></div>");
  expect_differ("<div><c-a/>{# a\n  b #}</div>", "<div><c-a/>{# a\n b #}</div>");
  // The line starts inside an element of the nested template, yet it is also part of an attribute
  // value, and that keeps its indentation.
  expect_differ("<c-a c-x=\"<> <b>x\n  y</b> </>\"></c-a>", "<c-a c-x=\"<> <b>x\n y</b> </>\"></c-a>");
  // No element encloses this text, so there is no body that could move as a whole.
  expect_differ("Hello\n  there", "Hello\n there");
}

TEST(DocumentProjection, TagsAndAttributes) {
  // White space is free between attributes, round the equals sign and before the closing bracket.
  expect_same({"<div class=\"a\" id=\"b\"></div>", "<div\n  class=\"a\"\n  id=\"b\"\n></div>",
               "<div class = \"a\"   id=\"b\" ></div>"});
  // The order of attributes, the quote character, the spaces inside a plain value and the case of
  // names all count, each shown by one of the checks from here on.
  expect_differ("<div class=\"a\" id=\"b\"></div>", "<div id=\"b\" class=\"a\"></div>");
  expect_differ("<div class=\"a\"></div>", "<div class='a'></div>");
  expect_differ("<div class=\"a  b\"></div>", "<div class=\"a b\"></div>");
  expect_differ("<div Class=\"a\"></div>", "<div class=\"a\"></div>");
  expect_differ("<DIV></DIV>", "<div></div>");
  // Any change inside an end tag counts; the start tag's own white space does not.
  expect_differ("<div></div>", "<div></div >");
  expect_same({"<br/>", "<br />"});
  // Python in attribute values compares by its comparable form.
  expect_same({"<c-button c-label=\"a+b\" />", "<c-button c-label=\"( a + b )\" />"});
  expect_same({"<li c-for=\"x in xs\"></li>", "<li c-for=\"x  in  xs\"></li>"});
  // On this element the plain attribute "each" holds a loop clause too, so its spacing is free in
  // the same way.
  expect_same({"<c-for each=\"item in items\"></c-for>", "<c-for each=\"item  in items\"></c-for>"});
  expect_differ("<li c-for=\"x in xs\"></li>", "<li c-for=\"x in ys\"></li>");
  // Comments between attributes keep their place among them.
  expect_differ("<div a=\"1\" {# c #} b=\"2\"></div>", "<div a=\"1\" b=\"2\" {# c #}></div>");
  expect_same({"<div a=\"1\" {# c #} b=\"2\"></div>", "<div a=\"1\"\n  {# c #}\n  b=\"2\"></div>"});
}

TEST(DocumentProjection, AttributeValueRules) {
  // Gives the first attribute of the first item as one line. The at() calls throw when the item or
  // attribute is missing, so an empty projection fails the test instead of being read out of
  // range.
  auto attr_value = [](const std::string& text) {
    DocumentProjection d = project(text);
    const auto& node = *d.body.items.at(0).node();
    return render_projection(node.start_tag.attrs.at(0), RenderStyle::OneLine);
  };
  // An attribute without a value has neither a quote character nor a value, which keeps it apart
  // from one with an empty value.
  EXPECT_EQ(attr_value("<div hidden></div>"),
            "AttrProjection { key: \"hidden\", kind: Static, quote_char: None, value: None }");
  // The upper-case spelling is still recognised as a loop attribute: its value becomes Python,
  // held as a generator expression, not plain text.
  EXPECT_NE(attr_value("<li C-FOR=\"x in xs\"></li>").find("value: Python { syntax: \"GeneratorExp"),
            std::string::npos);
  DocumentProjection fill = project("<c-table><c-fill name=\"row\" data=\"{ a, b as c, **rest }\"></c-fill></c-table>");
  const auto& table = *fill.body.items.at(0).node();
  const auto& fill_node = *table.body->items.at(0).node();
  // Each field pairs the name taken with the name it is bound to: "a" gives (a, a) and "b as c"
  // gives (b, c). The double-starred name goes to rest, and whole stays None because the value is
  // a list of fields.
  EXPECT_EQ(render_projection(fill_node.start_tag.attrs.at(1).value, RenderStyle::OneLine),
            "FillData { whole: None, fields: [(\"a\", \"a\"), (\"b\", \"c\")], rest: Some(\"rest\") }");
  // The space before the opening mark is kept as part of the prefix, so it counts in comparisons.
  EXPECT_NE(attr_value("<c-card c-header=\" <> <b>x</b> </> \"></c-card>").find("prefix: \" <>\""), std::string::npos);
  EXPECT_NE(attr_value("<div #c-key=\"item.id\"></div>").find("Python"), std::string::npos);
}

TEST(DocumentProjection, SplitTemplateValue) {
  // Joins prefix, body and suffix with bars. With the bars taken out, the expected strings below
  // give back the input byte for byte.
  auto split = [](std::string_view v) {
    TemplateValueSplit s = split_template_value(v);
    return std::string(s.prefix) + "|" + std::string(s.body) + "|" + std::string(s.suffix);
  };
  // White space outside the two marks goes to the prefix or suffix, and white space between them
  // stays in the body.
  EXPECT_EQ(split(" <> <p>x</p> </> "), " <>| <p>x</p> |</> ");
  EXPECT_EQ(split("<p>x</p>"), "|<p>x</p>|");
  EXPECT_EQ(split("   "), "|   |");
  EXPECT_EQ(split("<></>"), "<>||</>");
  // The opening mark is there but the closing one is not, so nothing is split off and the whole
  // value is the body.
  EXPECT_EQ(split("<>/>"), "|<>/>|");
  // Trimmed as the parser trims the value: Unicode white space too.
  EXPECT_EQ(split("\u00a0<><p>a</p></>\u2003 "), "\u00a0<>|<p>a</p>|</>\u2003 ");
}

TEST(DocumentProjection, CommentItemsAndInventory) {
  // One comment of each kind, plus a second template comment inside the div. The markup comment is
  // no item of its own: it stays in a text item and is listed in the inventory as well.
  DocumentProjection d = project("{# top #}\n<div>{# in #}<p>a</p></div>\n<!-- html -->\n{{ x  # py \n}}");
  ASSERT_EQ(d.body.items.size(), 4u);  // comment, div, the text holding the markup comment, expression
  EXPECT_EQ(std::get<TextItem>(d.body.items[2].v).text, "<!-- html -->");
  EXPECT_EQ(std::get<TemplateCommentItem>(d.body.items[0].v).text, "{# top #}");
  const auto& div = *d.body.items[1].node();
  EXPECT_EQ(std::get<TemplateCommentItem>(div.body->items[0].v).text, "{# in #}");
  std::string inventory;
  for (const auto& c : d.comments) inventory += render_projection(c, RenderStyle::OneLine) + "\n";
  // The inventory does not follow the source: "in" is listed before "top", which comes first in
  // the text.
  EXPECT_EQ(inventory,
            "CommentProjection { kind: Template, content: \"{# in #}\" }\n"
            "CommentProjection { kind: Template, content: \"{# top #}\" }\n"
            "CommentProjection { kind: Html, content: \"<!-- html -->\" }\n"
            "CommentProjection { kind: Python, content: \"py\" }\n");
  EXPECT_EQ(project("{{ x  #  note \n}}").comments, project("{{ x # note\n}}").comments);
  // A comment inside a start tag belongs to the tag, not to the body.
  DocumentProjection t = project("<div {# c #} a=\"1\"></div>");
  ASSERT_EQ(t.body.items.size(), 1u);
  const auto& tag = t.body.items[0].node()->start_tag;
  // The order list of a tag holds comments and attributes together, which is how a comment that
  // moves past an attribute is noticed.
  ASSERT_EQ(tag.item_order.size(), 2u);
  EXPECT_EQ(tag.item_order[0], (ItemOrderEntry{ItemOrderEntry::Kind::Comment, "{# c #}"}));
  // Nested templates project on their own.
  DocumentProjection n = project("<c-card c-header=\"<> {# h #} <b>x</b> </>\"></c-card>");
  const auto& card = *n.body.items[0].node();
  const auto& value = std::get<TemplateValue>(card.start_tag.attrs[0].value.v);
  EXPECT_EQ(value.document->comments.size(), 1u);
  // The comment is counted twice on purpose: once in the nested document and once in the inventory
  // of the document round it.
  EXPECT_EQ(n.comments.size(), 1u);
}

// Items of a body in order: comments and texts as written, nodes by name
// with their bodies in brackets.
std::string outline(const BodyProjection& body) {
  std::string out;
  for (const ItemProjection& item : body.items) {
    // The space goes before each item but the first, so a list neither starts nor ends with one.
    if (!out.empty()) out += ' ';
    if (const auto* c = std::get_if<TemplateCommentItem>(&item.v)) {
      out += c->text;
    } else if (const auto* t = std::get_if<TextItem>(&item.v)) {
      out += t->text;
    } else if (const auto* n = item.node()) {
      // The recursion writes nesting as nested brackets: a div holding a paragraph with an x
      // becomes div[p[x]]. A node without a body gets empty brackets, the same as one whose body
      // is empty.
      out += n->start_tag.name + "[" + (n->body ? outline(*n->body) : "") + "]";
    } else {
      out += "expr";
    }
  }
  return out;
}

// Each paragraph appears as p[x] in an outline, which is what outline_of() writes for the tag p.
std::string many_paragraphs(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "<p>x</p>";
  return out;
}

// The outline of `count` nodes `tag` holding an x each.
std::string outline_of(int count, char tag) {
  std::string out;
  // Three nodes of p give "p[x] p[x] p[x]", with no space at either end, so the cases add their
  // own. The std::string has to come first: adding a char to a plain literal would move the
  // pointer.
  for (int i = 0; i < count; ++i) out += std::string(i ? " " : "") + tag + "[x]";
  return out;
}

// Each template comment is an item of the innermost body that holds it,
// wherever it falls among that body's elements, however many come before.
TEST(DocumentProjection, TemplateCommentsLandInTheirBody) {
  // The cases vary how many elements or comments precede a comment and how deep it sits: after 40
  // siblings, after a run of seven comments, between groups of 17 and 2, and at the top level
  // after a nested one.
  const struct {
    std::string text, outline;
  } cases[] = {
      {"{# a #}<p>x</p>{# b #}{# c #}<p>y</p>{# d #}", "{# a #} p[x] {# b #} {# c #} p[y] {# d #}"},
      {"<div>{# 1 #}<p>{# 2 #}</p>{# 3 #}</div>{# 4 #}<div><div>{# 5 #}</div></div>",
       "div[{# 1 #} p[{# 2 #}] {# 3 #}] {# 4 #} div[div[{# 5 #}]]"},
      {"<div>" + many_paragraphs(40) + "{# late #}</div>{# after #}",
       "div[" + outline_of(40, 'p') + " {# late #}] {# after #}"},
      {"{# 1 #}{# 2 #}{# 3 #}{# 4 #}{# 5 #}{# 6 #}{# 7 #}" + many_paragraphs(3) + "<b>{# 8 #}</b>",
       "{# 1 #} {# 2 #} {# 3 #} {# 4 #} {# 5 #} {# 6 #} {# 7 #} " + outline_of(3, 'p') + " b[{# 8 #}]"},
      {many_paragraphs(17) + "{# m #}" + many_paragraphs(2) + "<i>{# n #}" + many_paragraphs(1) + "</i>{# o #}",
       outline_of(17, 'p') + " {# m #} " + outline_of(2, 'p') + " i[{# n #} p[x]] {# o #}"},
      {"<div><p>{# deep #}</p></div>" + many_paragraphs(9) + "{# top #}",
       "div[p[{# deep #}]] " + outline_of(9, 'p') + " {# top #}"},
  };
  for (const auto& c : cases) EXPECT_EQ(outline(project(c.text).body), c.outline) << c.text;
}

TEST(DocumentProjection, ErrorsOfTreesThatDoNotMatchTheirText) {
  // Here the text itself does not parse, so the parser's message comes back behind a prefix that
  // says what was being built.
  EXPECT_TRUE(error_of("<div>").starts_with(
      "Velto parse failed while building the formatter contract projection: Parse error: "))
      << error_of("<div>");
  // The tree of this 17-byte text is used below with other sources, which gives each kind of
  // mismatch without building a tree by hand.
  auto parsed = template_parser::parse_template("<p>a</p> <b>x</b>");
  ASSERT_TRUE(parsed.ok());
  const auto& t = parsed.value();
  auto body = [&](std::string_view source, std::uint64_t lo, std::uint64_t hi) {
    auto r = project_body(source, t.elements, lo, hi, ContainerClass::TopLevel, std::nullopt, t.comments);
    return r.ok() ? std::string("ok") : r.error().display();
  };
  // The control case: with its own text and full range the tree projects, so the failures below
  // come from what each call changes.
  EXPECT_EQ(body("<p>a</p> <b>x</b>", 0, 17), "ok");
  EXPECT_EQ(body("<p>a</p> <b>x</b>", 5, 2), "invalid body span 5..2 for a 17-byte source");
  // The tree has a white space text at byte 8, where this source has an X.
  EXPECT_EQ(body("<p>a</p>X<b>x</b>", 0, 17), "text span 8..9 does not match its token content");
  // The range stops at 12, inside the second element, which starts at 9 and ends at 17.
  EXPECT_EQ(body("<p>a</p> <b>x</b>", 0, 12), "body items overlap or are out of order at byte 9");
  EXPECT_EQ(body("<q>a</q> <b>x</b>", 0, 17), "start tag span 0..3 does not match its token content");
  // The first element still matches, but the text after it would lie past the end of this shorter
  // source.
  EXPECT_EQ(body("<p>a</p>", 0, 8), "invalid text span 8..9 for a 8-byte source");
  // This tree ends at byte 16 and the source has two more bytes. No token covers them, and since
  // they are not white space they cannot pass as a gap.
  auto tight = template_parser::parse_template("<p>a</p><b>x</b>");
  ASSERT_TRUE(tight.ok());
  auto r = project_body("<p>a</p><b>x</b>!!", tight.value().elements, 0, 18, ContainerClass::TopLevel, std::nullopt,
                        tight.value().comments);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "unclaimed non-whitespace source in body gap 16..18");
}

// Building, comparing and rendering all have to cope with a thousand nested elements.
TEST(DocumentProjection, DeepTemplatesProject) {
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "<div>";
  deep += "x";
  for (int i = 0; i < 1000; ++i) deep += "</div>";
  auto a = build_contract_projection(deep);
  ASSERT_TRUE(a.ok()) << a.error().display();
  auto b = build_contract_projection(deep);
  EXPECT_EQ(a.value(), b.value());
  // The text is cut at the cap, so what shows that the cut took place is the marker at its end.
  const std::string shown = render_projection(a.value(), RenderStyle::MultiLine, kMismatchRenderCap);
  EXPECT_TRUE(shown.ends_with(kRenderTruncationMarker));
}

}  // namespace
}  // namespace velto::template_formatter
