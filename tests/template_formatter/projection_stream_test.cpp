// A template's projection encoded as it is walked: the bytes of its whole
// projection's encoding, the same errors in the same order, compared as it
// goes, at any depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "printing_bridge.h"
#include "template_formatter/document_projection.h"
#include "template_formatter/format_driver.h"
#include "template_formatter/projection_encoding.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

using template_parser::Template;

// The walk's outcome both ways for `source` read through `tree`: the
// streamed bytes or error, and the whole projection's.
struct Outcome {
  // Holds either the encoding behind the prefix "bytes " or the error's display text, so one
  // string comparison covers both success and failure.
  std::string streamed, whole;
  // Stays false when the walk fails, because there are then no bytes to compare with.
  bool compares_equal = false;  // the streamed bytes compare equal to themselves as walked
};

// Runs the two routes over the same source and tree: project_document followed by
// encode_projection, and encode_document alone. Where the latter succeeds, a further walk by
// document_encodes_as compares the source with the bytes just made.
Outcome outcome(std::string_view source, const Template& tree) {
  Outcome out;
  auto whole = project_document(source, tree);
  // The prefix keeps a successful encoding from being taken for an error text, and tests look for
  // it to tell that the projection succeeded.
  out.whole = whole.ok() ? "bytes " + encode_projection(whole.value()) : whole.error().display();
  auto streamed = encode_document(source, tree);
  if (!streamed.ok()) {
    out.streamed = streamed.error().display();
    return out;
  }
  out.streamed = "bytes " + streamed.value().str();
  auto same = document_encodes_as(source, tree, streamed.value());
  out.compares_equal = same.ok() && same.value();
  return out;
}

// A parse failure is recorded without stopping the test, since gtest's fatal assertions need a
// function returning void. The caller then goes on with an empty Template, so later failures in
// the same test may only follow from this one.
Template parsed(const std::string& text) {
  auto tree = template_parser::parse_template(text);
  EXPECT_TRUE(tree.ok()) << text;
  return tree.ok() ? std::move(tree.value()) : Template{};
}

// Templates of every kind of part, and trees read against a text they were
// not parsed from: the first error the whole projection meets is the one
// the walk reports, whichever part of a body holds it.
TEST(ProjectionStream, SameBytesAndSameErrorsAsTheWholeProjection) {
  // The error cases pin an order. Within a body the elements come first, each with its whole
  // nested body, then the body's comments, then its gaps. So "{# b #}<q>x</q>" read through the
  // tree of "{# a #}<p>x</p>" reports the start tag at 7..10, although the comment at 0..7 differs
  // too.
  const struct {
    std::string what, tree, source, error;  // error empty: projects
  } cases[] = {
      {"empty", "", "", ""},
      {"gaps and texts", "  <div>\n  <p>a  b</p>\n</div>\n\n<span> x </span>  ", "", ""},
      {"expressions and their comments", "<p>{{ a + b }} {{ call(\n  x,  # first\n  y,\n) }}</p>", "", ""},
      {"comments of every kind",
       "{# top #}<div {# in tag #} class=\"a\"><!-- html --><p>x</p>{# between #}</div {# end #}>{# after #}", "", ""},
      {"attributes of every kind",
       "<a href='/x?a=1&b=2' c-title=\"name.upper()\" disabled data-x=y #c-key=\"item.id\" class=\"k\"></a>", "", ""},
      {"loops and conditions",
       "<ul><li c-for=\"x in xs\">{{ x }}</li><li c-empty>none</li></ul><c-for each=\"k, v in d.items()\">"
       "<c-if cond=\"v\">{{ k }}</c-if><c-else>-</c-else></c-for>",
       "", ""},
      {"fill data",
       "<c-list><c-fill name=\"row\" data=\"{ item as it, index as i, **rest }\"><td>{{ it }}</td></c-fill>"
       "<c-fill name=\"x\" data=\"whole\">y</c-fill></c-list>",
       "", ""},
      {"templates in attribute values",
       "<c-card c-header=\"<> <b>{{ t }}</b> {# n #} <i c-label='<>{{ u }} <!-- c --></>'>z</i> </>\" "
       "c-footer=\"<em>x</em>\"></c-card>",
       "", ""},
      {"verbatim and protected regions",
       "<pre>\n  a\n    b\n</pre><script>\n  let a = 1;\n</script><style> .x{} </style><c-raw>{{ x }}  <p>k</p>"
       "</c-raw><textarea>  t </textarea>{# fmt: off #}\n<div   a = \"1\" ><p>  {{a+b}}  </p></div>\n"
       "{# fmt: on #}{# fmt: skip #}<p   a = \"1\"  >{{x+1}}</p>",
       "", ""},
      {"non-ASCII and CRLF", "<p>caf\u00e9\r\n  \u65e5\u672c\u8a9e</p>\r\n<div>\r\n  {{ x }}\r\n</div>\r\n", "", ""},
      {"a body that keeps its bytes", "<div style=\"white-space: pre\">  a\n    b </div>", "", ""},
      {"a text that does not match", "<p>a</p> <b>x</b>", "<p>a</p>X<b>x</b>",
       "text span 8..9 does not match its token content"},
      {"a start tag that does not match", "<div class=\"a\">x</div>", "<div class=\"b\">x</dig>",
       "start tag span 0..15 does not match its token content"},
      {"a template comment that does not match", "<p>x</p>{# a #}", "<p>x</p>{# b #}",
       "template comment span 8..15 does not match its token content"},
      {"an element's error before an earlier comment's", "{# a #}<p>x</p>", "{# b #}<q>x</q>",
       "start tag span 7..10 does not match its token content"},
      {"an element's error before a later comment's", "<p>{{ a }}</p>{# c #}", "<p>{{ b }}</p>{# d #}",
       "expression span 3..10 does not match its token content"},
      {"a nested body's error before its parent's comment", "{# a #}<div><p>x</p></div>", "{# b #}<div><p>y</p></div>",
       "text span 15..16 does not match its token content"},
      {"a nested body's comment before its parent's", "<div>{# a #}<p>x</p>{# b #}</div>{# b #}",
       "<div>{# a #}<p>x</p>{# c #}</div>{# c #}", "template comment span 20..27 does not match its token content"},
      {"a comment's error before the gaps'", "{# c #}<p>{{ a }}</p>", "{# d #}<p>{{ a }}</p>!",
       "template comment span 0..7 does not match its token content"},
      {"an unclaimed gap", "<p>a</p><b>x</b>", "<p>a</p><b>x</b>!!",
       "unclaimed non-whitespace source in body gap 16..18"},
      {"a source too short", "<p>a</p> <b>x</b>", "<p>a</p>", "invalid text span 8..9 for a 8-byte source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Template tree = parsed(c.tree);
    // With neither a source nor an error given, the tree is read against the text it was parsed
    // from. An error case names its own source: "<p>a</p> <b>x</b>" has a space at 8..9, so a
    // source with X there mismatches, and one of only 8 bytes makes that span invalid.
    const std::string& source = c.source.empty() && c.error.empty() ? c.tree : c.source;
    const Outcome o = outcome(source, tree);
    // Agreement alone would also hold if both routes failed alike, so the checks below pin which
    // outcome was reached.
    EXPECT_EQ(o.streamed, o.whole);
    if (c.error.empty()) {
      EXPECT_TRUE(o.streamed.starts_with("bytes ")) << o.streamed;
      EXPECT_TRUE(o.compares_equal);
    } else {
      EXPECT_EQ(o.streamed, c.error);
    }
  }
}

// The quote character of an attribute is part of the contract: a pass that
// changed one would change what the attribute's value may hold.
TEST(ProjectionStream, AnotherQuoteCharacterIsAnotherProjection) {
  // The members of a pair differ only in the quotes round one value: double against single, the
  // same round a nested template, and quoted against unquoted.
  for (const auto& [a, b] : {std::pair{"<p title=\"x\"></p>", "<p title='x'></p>"},
                             std::pair{"<c-card c-x='<>y</>'/>", "<c-card c-x=\"<>y</>\"/>"},
                             std::pair{"<p c-if=\"a\"></p>", "<p c-if=a></p>"}}) {
    SCOPED_TRACE(a);
    const Template tree = parsed(a), other = parsed(b);
    auto encoded = encode_document(a, tree);
    ASSERT_TRUE(encoded.ok());
    // Walks the second text against the first one's bytes. A difference is an ordinary false
    // result and not an error, hence the check of ok() before the value.
    auto same = document_encodes_as(b, other, encoded.value());
    ASSERT_TRUE(same.ok());
    EXPECT_FALSE(same.value());
    // The control: the same bytes do match their own text, so the false above comes from the
    // quotes and not from a comparison that fails for everything.
    EXPECT_TRUE(document_encodes_as(a, tree, encoded.value()).value());
  }
}

// A tree whose elements stand out of the order of their places (no parser
// makes one): the items are put in order of place, at every level, and a
// body held apart for it still streams to the same bytes.
TEST(ProjectionStream, ElementsOutOfOrderStreamInOrderOfPlace) {
  const std::string text = "{# a #}<p>a</p> <div>{# b #}<i>x</i><b>y</b>{# c #}</div>\n<c-card c-h=\"<>z</>\"/>";
  Template tree = parsed(text);
  // The five are the p, the space, the div, the newline and the c-card; the comment at the front
  // is not among the elements. The swaps below rely on these positions.
  ASSERT_EQ(tree.elements.size(), 5u);
  // Puts the c-card first and the p last. Index 2, the div, keeps its place, so the next line can
  // still reach its body.
  std::swap(tree.elements[0], tree.elements[4]);
  auto& inner = std::get<template_parser::NodeWithBody>(tree.elements[2].as_node().v).body.elements;
  ASSERT_EQ(inner.size(), 2u);
  // Disorders the nested body as well, so that sorting the top level alone would not be enough.
  std::swap(inner[0], inner[1]);
  const Outcome o = outcome(text, tree);
  EXPECT_EQ(o.streamed, o.whole);
  // The reference is the untouched tree of the same text: disorder must leave no trace in the
  // bytes, and the two routes must not merely agree on a disordered result.
  EXPECT_EQ(o.streamed, outcome(text, parsed(text)).whole);
  EXPECT_TRUE(o.compares_equal);
}

// Templates built from a fixed seed, of the shapes the formatter meets.
class TemplateMaker {
 public:
  // The same seed and style give the same sequence of draws. The style decides the white space,
  // not which kinds of node can appear.
  TemplateMaker(std::uint64_t seed, int style) : state_(seed), style_(style) {}

  std::string document() {
    // Two to six nodes at the top level; one document in five or so is then wrapped in a whole
    // page.
    std::string out = children(0, 2 + pick(5));
    if (pick(5) == 0)
      out = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>" + text() + "</title></head><body>" + out +
            "</body></html>";
    if (pick(10) < 7) out += "\n";
    return out;
  }

 private:
  // A linear congruential step whose unsigned arithmetic wraps at 64 bits. The result comes from
  // the upper 31 bits, as the low bits of such a generator repeat after short periods. It lies in
  // 0..n-1 and n must not be zero. Each call moves state_ on, so adding or removing a draw changes
  // whatever is drawn after it.
  std::size_t pick(std::size_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>(state_ >> 33) % n;
  }
  // Returns a reference into the list, which must not be empty. Callers that pass a braced list
  // must copy or use the result within the same expression, because the temporary vector dies at
  // its end.
  template <class T>
  const T& one_of(const std::vector<T>& list) {
    return list[pick(list.size())];
  }

  std::string text() {
    static const std::vector<std::string> words = {
        "Hello", "world", "caf\u00e9", "\u65e5\u672c\u8a9e", "&amp;", "Sign in", "\U0001F600", "a", "b", "Stra\u00dfe"};
    std::string out = one_of(words);
    // Adds up to three words to the first, so the text is never empty. The words mix ASCII, an
    // entity and characters of two, three and four bytes, which makes byte offsets differ from
    // character counts.
    for (std::size_t n = pick(4); n > 0; --n) out += " " + one_of(words);
    return out;
  }
  std::string path() {
    return one_of<std::string>({"user", "item", "order"}) + "." + one_of<std::string>({"name", "id"});
  }
  // The expressions use single quotes only, since callers also place them inside double-quoted
  // attribute values. A double quote here would end such a value early.
  std::string expr_inline() {
    const std::string p = path();
    return one_of<std::string>({p, p + " + 1", "'yes' if " + p + " else 'no'", "[x.id for x in items if x]",
                                "{'a': " + p + ", 'b': [1, 2]}", "f'{" + p + "} items'", p + "[0:2]", "lambda v: v * 2",
                                "(" + p + " or 0) - 0x1F"});
  }
  std::string expr_tag() {
    // Half of the draws give an expression on one line. The other two carry a Python comment, and
    // the newline after it keeps the closing braces from becoming part of that comment.
    switch (pick(4)) {
      case 0: return "{{ call(\n    " + path() + ",  # first\n    " + path() + ",\n) }}";
      case 1: return "{{ " + path() + "  # note\n}}";
      default: return style_ == 2 ? "{{" + expr_inline() + "  }}" : "{{ " + expr_inline() + " }}";
    }
  }
  // White space between nodes. Style 1 indents two spaces per level, so depth 3 gives a newline
  // and six spaces; style 2 draws from uneven forms, the empty one included. Only style 2 uses up
  // a draw.
  std::string gap(int depth) {
    if (style_ == 0) return "";
    if (style_ == 1) return "\n" + std::string(2 * static_cast<std::size_t>(depth), ' ');
    return one_of<std::string>({"", " ", "\n", "\n\n", "\n     ", "\t", "  \n   "});
  }
  std::string attrs() {
    std::string out;
    bool used[6] = {};
    for (std::size_t n = pick(4); n > 0; --n) {
      const std::size_t kind = pick(6);
      // A repeated kind is skipped and not drawn again, so fewer attributes may come out than n:
      // the draws 2, 2, 4 give class and disabled. Comments, kind 0, may repeat.
      if (used[kind] && kind != 0) continue;  // a logical attribute once
      used[kind] = true;
      out += style_ == 2 ? one_of<std::string>({" ", "  ", "\n    "}) : " ";
      switch (kind) {
        case 0: out += "{# attr note #}"; break;
        case 1: out += "c-title=\"" + expr_inline() + "\""; break;
        case 2: out += "class='btn  wide'"; break;
        case 3: out += "data-id=x" + std::to_string(pick(9)); break;
        case 4: out += "disabled"; break;
        default: out += "@click=\"open = !open\""; break;
      }
    }
    return out;
  }
  std::string children(int depth, std::size_t n) {
    std::string out;
    // Each node follows a gap one level deeper, and the last gap returns to the parent's level, so
    // in style 1 the closing tag lines up with its opening one.
    for (std::size_t i = 0; i < n; ++i) out += gap(depth + 1) + node(depth + 1);
    return out + gap(depth);
  }
  std::string node(int depth) {
    // Ends the mutual recursion with children(): past depth 5 only a paragraph or plain text is
    // made, neither of which nests further.
    if (depth > 5) return pick(2) ? "<p>" + text() + " " + expr_tag() + "</p>" : text();
    // Fourteen equal draws. Cases 0 and 1 share the plain container, which makes it twice as
    // likely as any other kind.
    switch (pick(14)) {
      case 0:
      case 1: {
        const std::string tag = one_of<std::string>({"div", "section", "p", "ul", "form", "header"});
        return "<" + tag + attrs() + ">" + children(depth, 1 + pick(3)) + "</" + tag + ">";
      }
      case 2: return "<p>" + text() + " <b" + attrs() + ">" + expr_tag() + "</b> " + text() + "</p>";
      case 3: {
        std::string out = "<c-card" + attrs();
        if (pick(2)) out += " c-header=\"<> <b>" + text() + "</b> {{ " + expr_inline() + " }} {# nested #} </>\"";
        out += ">" + gap(depth + 1) + "<c-fill name=\"row\" data=\"{ item as it, index as i, **rest }\">" + expr_tag() +
               "</c-fill>" + gap(depth + 1) + "<c-fill name=\"footer\">" + children(depth + 1, 1) + "</c-fill>" +
               gap(depth) + "</c-card>";
        return out;
      }
      case 4: {
        // Only white space from gap() stands between the branches, so the c-elif and c-else
        // directly follow the tag they belong to.
        std::string out = "<c-if cond=\"" + expr_inline() + "\">" + children(depth, 1) + "</c-if>";
        if (pick(2)) out += gap(depth) + "<c-elif cond=\"" + expr_inline() + "\">" + children(depth, 1) + "</c-elif>";
        return out + gap(depth) + "<c-else>" + children(depth, 1) + "</c-else>";
      }
      case 5:
        return "<c-for each=\"x in items\">" + children(depth, 1) + "</c-for>" + gap(depth) +
               "<c-empty><p>None</p></c-empty>";
      case 6: return "<ul>" + gap(depth + 1) + "<li c-for=\"x in xs\">{{ x.name }}</li>" + gap(depth) + "</ul>";
      case 7:
        return one_of<std::string>({"<c-raw>{{ literally }}  <p>kept</p>\n   as is</c-raw>",
                                    "<pre>\n  line one\n     line two\n</pre>",
                                    "<script>\n  const t = a.reduce((x, y) => x + y, 0);\n</script>",
                                    "<style>\n.card { color: red;   margin: 0 }\n</style>",
                                    "<textarea name=\"m\">  keep   this\n  text </textarea>"});
      case 8:
        return one_of<std::string>({"{# " + text() + " #}", "<!-- " + text() + " -->", "{#\n  multi-line\n#}",
                                    "<!--[if IE]><p>old</p><![endif]-->"});
      case 9:
        return pick(2) ? "{# fmt: off #}\n<div   class = \"keep\" ><p>  {{a+b}}  </p></div>\n{# fmt: on #}"
                       : "{# fmt: skip #}<p   a = \"1\"  >{{x+1}}</p>";
      case 10: return expr_tag();
      case 11: return "<img src=\"/a.png\" alt=\"" + text() + "\">";
      case 12: return "<hr />";
      default: return text();
    }
  }

  std::uint64_t state_;
  int style_;  // 0 compact, 1 neat, 2 mangled
};

// The templates of the docs and built ones, each as written and as
// formatted: every projection streams to its whole projection's bytes or
// error, and an encoding compared as it is walked is equal exactly when the
// projections are.
TEST(ProjectionStream, CorpusEncodesAsItsWholeProjection) {
  std::vector<std::string> texts;
  // The remainder of the seed is the style, so the 90 templates split into 30 of each.
  for (std::uint64_t seed = 1; seed <= 90; ++seed) texts.push_back(TemplateMaker(seed, seed % 3).document());
  // Unset outside ctest, in which case the built templates alone are used. A file that cannot be
  // opened yields no lines and adds nothing either.
  if (const char* root = std::getenv("VELTO_SOURCE_DIR")) {
    std::ifstream in(std::string(root) + "/docs/template-language.md");
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
      // Only a line that is exactly this fence opens a block, so fences for other languages are
      // passed over, and a block still open at the end of the file is dropped.
      if (!inside && line == "```html") {
        inside = true;
        block.clear();
      } else if (inside && line == "```") {
        inside = false;
        texts.push_back(block);
      } else if (inside) {
        block += line + "\n";
      }
    }
  }
  const testing::PrintingBridge printing;
  // Taken before the loop appends to texts, so that formatted results are not formatted again.
  const std::size_t written = texts.size();
  std::vector<std::pair<std::size_t, std::size_t>> formatted_pairs;
  for (std::size_t i = 0; i < written; ++i) {
    auto formatted = format_and_verify(texts[i], printing);
    if (!formatted.ok()) continue;
    // Stores indices, since push_back may move the strings. The size is read before the append and
    // so names the new entry: with 90 written texts the first pair to succeed holds 90 as its
    // second index.
    formatted_pairs.emplace_back(i, texts.size());
    texts.push_back(formatted.value());
  }
  ASSERT_GT(texts.size(), 150u);

  struct Projected {
    Template tree;
    std::optional<DocumentProjection> whole;
    std::optional<EncodedProjection> streamed;
  };
  std::vector<Projected> all;
  std::size_t projected = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto tree = template_parser::parse_template(text);
    if (!tree.ok()) {
      // Keeps all in step with texts, as check() uses one index for both. The empty record has no
      // projection and is skipped there.
      all.push_back({});
      continue;
    }
    Projected p{std::move(tree.value()), std::nullopt, std::nullopt};
    auto whole = project_document(text, p.tree);
    auto streamed = encode_document(text, p.tree);
    // Fatal, because the branches below read the value or the error of both results on the
    // strength of one of them.
    ASSERT_EQ(whole.ok(), streamed.ok());
    if (whole.ok()) {
      ++projected;
      // Must come before the two moves, which empty the results it reads.
      EXPECT_EQ(streamed.value().str(), encode_projection(whole.value()));
      p.whole = std::move(whole.value());
      p.streamed = std::move(streamed.value());
    } else {
      EXPECT_EQ(streamed.error().display(), whole.error().display());
    }
    // The tree against its text with a byte changed here and there: the
    // first error met, wherever the byte falls.
    for (std::size_t k = 1; k < 8 && !text.empty(); ++k) {
      std::string damaged = text;
      // Flipping the lowest bit always changes the byte and keeps the length, so the spans still
      // lie within the source. In an 80-byte text the places are 10, 20 and so on to 70; k stays
      // below 8, which keeps the index inside the text.
      damaged[text.size() * k / 8] ^= 0x01;
      const Outcome o = outcome(damaged, p.tree);
      EXPECT_EQ(o.streamed, o.whole);
    }
    // Comes last because the damaged walks above still use p.tree.
    all.push_back(std::move(p));
  }
  // The built templates alone (the docs' are read only under ctest, which
  // says where the sources are) give 134 projections, 66 equal pairs.
  EXPECT_GT(projected, 120u);
  // Each written template against its formatted text (equal projections)
  // and against its neighbour (mostly unequal ones).
  std::size_t equal = 0, unequal = 0;
  // Walks text b against the stored bytes of a. The answer must agree both with comparing the
  // whole projections and with comparing the two encodings. A fatal assertion in here leaves only
  // the lambda, and the remaining pairs are still checked.
  const auto check = [&](std::size_t a, std::size_t b) {
    if (!all[a].whole || !all[b].whole) return;
    auto same = document_encodes_as(texts[b], all[b].tree, *all[a].streamed);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value(), *all[a].whole == *all[b].whole) << texts[a] << "\n----\n" << texts[b];
    EXPECT_EQ(*all[a].streamed == *all[b].streamed, same.value());
    // The conditional yields the counter itself, so the increment lands on whichever outcome
    // occurred.
    ++(same.value() ? equal : unequal);
  };
  for (std::size_t i = 0; i + 1 < all.size(); ++i) check(i, i + 1);
  for (const auto& [a, b] : formatted_pairs) check(a, b);
  // Both outcomes must occur often enough, or a comparison stuck at one answer could pass nearly
  // unnoticed.
  EXPECT_GT(equal, 60u);
  EXPECT_GT(unequal, 60u);
}

// Nested as deep as a template may be: bodies, control tags inside control
// tags and templates in attribute values at every level.
TEST(ProjectionStream, DeepTemplatesStream) {
  std::string deep;
  constexpr int kDepth = 1000;
  for (int i = 0; i < kDepth; ++i) {
    // Every third level, beginning with the outermost, also carries a nested template in an
    // attribute and a comment of its own.
    if (i % 3 == 0) deep += "<div c-label=\"<><b>{{ x" + std::to_string(i) + " }}</b></>\">{# c #}";
    else if (i % 3 == 1) deep += "<c-if cond=\"a\">";
    else deep += "<p>";
  }
  deep += "x";
  // Runs from 999 down to 0 with the same remainders as the opening loop, so the tags close
  // innermost first: level 999 opened a div and is closed first.
  for (int i = kDepth; i-- > 0;) deep += i % 3 == 0 ? "</div>" : i % 3 == 1 ? "</c-if>" : "</p>";
  const Template tree = parsed(deep);
  const Outcome o = outcome(deep, tree);
  // Rules out both routes failing with the same error; the cut keeps a failure message readable.
  EXPECT_TRUE(o.streamed.starts_with("bytes ")) << o.streamed.substr(0, 200);
  EXPECT_EQ(o.streamed, o.whole);
  EXPECT_TRUE(o.compares_equal);
}

}  // namespace
}  // namespace velto::template_formatter
