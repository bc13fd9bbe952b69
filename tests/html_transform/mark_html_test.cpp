/*
 * Checks how HTML is split around placeholder templates and how attributes are spliced into start
 * tags at depth zero. Most tests run the marking call through a helper that copies its result into
 * comparable, printable structs, then match it against literal segments and placeholders. One test
 * looks at the layout step alone, which reports offsets instead of strings, and the last one feeds
 * random markup through and undoes the marking to recover the input.
 */
#include "html_transform/mark_html.h"
#include "html_transform/mark_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velto::html_transform {
namespace {

using Strings = std::vector<std::string>;

// Mirrors one placeholder of the result with owned strings, so a case can be written as a literal
// and compared member by member. `added` lists the root attribute names spliced into this
// placeholder's own tag; it is empty when the placeholder is nested.
struct Placeholder {
  std::string id;
  std::string html;
  Strings added;
  bool operator==(const Placeholder&) const = default;
};

// Lets a failed comparison print readable values, as does the overload for Marked, which uses this
// one.
std::ostream& operator<<(std::ostream& os, const Placeholder& p) {
  os << "(" << p.id << ", " << p.html << ", [";
  for (const auto& a : p.added) os << a << ",";
  return os << "])";
}

struct Marked {
  Strings segments;
  std::vector<Placeholder> placeholders;
  bool operator==(const Marked&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Marked& m) {
  os << "segments [";
  for (const auto& s : m.segments) os << "'" << s << "' ";
  os << "] placeholders [";
  for (const auto& p : m.placeholders) os << p << " ";
  return os << "]";
}

// The defaults suit the case tables: one root attribute "x", so a spliced tag shows x="" and an
// untouched one doesn't.
Marked mark(std::string_view html, std::vector<std::string_view> root = {"x"}, std::string_view attr = "c-render-id") {
  MarkResult r = mark_html(html, root, attr);
  Marked m{r.segments, {}};
  for (auto& p : r.placeholders) m.placeholders.push_back({p.id, p.placeholder_html, p.added_attributes});
  return m;
}

// A single-segment result: the input with splices, no placeholder.
Marked plain(std::string text) { return Marked{{std::move(text)}, {}}; }

struct MarkCase {
  std::string input;
  Marked expected;
};

TEST(MarkHtml, DocumentedExamples) {
  // The div is at depth zero and takes the attribute. The template is at depth one, so it is cut
  // out unchanged and its list of added names is empty.
  EXPECT_EQ(mark("<div><template c-render-id=\"c2\"></template></div>", {"data-cid-c1"}),
            (Marked{{"<div data-cid-c1=\"\">", "</div>"}, {{"c2", "<template c-render-id=\"c2\"></template>", {}}}}));
  EXPECT_EQ(mark("<!DOCTYPE html><html><head><meta charset=utf-8><title>T</title></head><body>"
                 "<template c-render-id=\"c9\"></template></body></html>",
                 {"data-c1"}),
            (Marked{{"<!DOCTYPE html><html data-c1=\"\"><head><meta charset=utf-8><title>T</title>"
                     "</head><body>",
                     "</body></html>"},
                    {{"c9", "<template c-render-id=\"c9\"></template>", {}}}}));
  // Without root names nothing is spliced, yet placeholders are still cut out. When one opens the
  // input, the first segment is the empty string, which keeps one more segment than placeholders.
  EXPECT_EQ(mark("<div><template c-render-id=\"a\"></template></div>", {}),
            (Marked{{"<div>", "</div>"}, {{"a", "<template c-render-id=\"a\"></template>", {}}}}));
  EXPECT_EQ(mark("<template c-render-id=\"a\"></template><p>", {}),
            (Marked{{"", "<p>"}, {{"a", "<template c-render-id=\"a\"></template>", {}}}}));
}

// Start tags raise the depth and end tags lower it, even below zero. In "</div></div><p><span><i>"
// the depth falls to -2, p and span bring it back to 0, and only i is marked. Void elements and
// self-closed tags leave it alone, and "</br>" doesn't lower it. A slash counts as self-closing
// only directly before ">" and outside an unquoted value: in "<a href=x/><p>" it belongs to the
// value, so p is nested and stays unmarked.
TEST(MarkHtml, SplicesStartTagsAtDepthZero) {
  // The splice goes right after the last attribute, before trailing blanks or a closing slash, or
  // at the end of the input when the tag is cut off. Markup inside comments, CDATA, processing
  // instructions and the contents of script, style, textarea and title is skipped. "</scripts>"
  // doesn't end a script, so the p after it is still script text. "<!-->" doesn't close its own
  // comment, which runs to the next "-->". A vertical tab isn't whitespace here and becomes part
  // of the tag name.
  const MarkCase cases[] = {
      {"", plain("")},
      {"<div class=\"a\" >", plain("<div class=\"a\" x=\"\" >")},
      {"<br/><p>", plain("<br x=\"\"/><p x=\"\">")},
      {"<input value=\"a>b\"><p>", plain("<input value=\"a>b\" x=\"\"><p x=\"\">")},
      {"<a href=x/><p>", plain("<a href=x/ x=\"\"><p>")},
      {"<div class=\"a", plain("<div class=\"a x=\"\"")},
      {"<div class=\"a\"><p>", plain("<div class=\"a\" x=\"\"><p>")},
      {"a < b and 1<2", plain("a < b and 1<2")},
      {"<", plain("<")},
      {"</div></div><p><span><i>", plain("</div></div><p><span><i x=\"\">")},
      {"<script>if (a<b) {}</script><p>", plain("<script x=\"\">if (a<b) {}</script><p x=\"\">")},
      {"<SCRIPT>x</script ><p>", plain("<SCRIPT x=\"\">x</script ><p x=\"\">")},
      {"<script>x</scripts>y<p>", plain("<script x=\"\">x</scripts>y<p>")},
      {"<textarea><p></textarea><title><b></title ><style>x</style/><p>",
       plain("<textarea x=\"\"><p></textarea><title x=\"\"><b></title ><style x=\"\">x</style/>"
             "<p x=\"\">")},
      {"<!--><p>--><p>", plain("<!--><p>--><p x=\"\">")},
      {"<!--<p>", plain("<!--<p>")},
      {"<![CDATA[<p>]]><p>", plain("<![CDATA[<p>]]><p x=\"\">")},
      {"<![cdata[<p>]]><p>", plain("<![cdata[<p>]]><p x=\"\">")},
      {"<br></br><p>", plain("<br x=\"\"></br><p x=\"\">")},
      {"</br/><p><i>", plain("</br/><p><i x=\"\">")},
      {"<p a=\"1\"/ ><p>", plain("<p a=\"1\" x=\"\"/ ><p>")},
      {"<p\v>", plain("<p\v x=\"\">")},
      {"<p\fclass=a>", plain("<p\fclass=a x=\"\">")},
      {"<?pi <p>?><p>", plain("<?pi <p>?><p x=\"\">")},
      {"<p a= ", plain("<p a=  x=\"\"")},
      {"<p =v>", plain("<p =v x=\"\">")},
      {"<aaaaaaaaaaaaaaaa><br>", plain("<aaaaaaaaaaaaaaaa x=\"\"><br>")},
      {"<p a='\"' b=\"'\">", plain("<p a='\"' b=\"'\" x=\"\">")},
      {"<p>\xC3\xA9<i>\xE2\x82\xAC</i></p><b>", plain("<p x=\"\">\xC3\xA9<i>\xE2\x82\xAC</i></p><b x=\"\">")},
  };
  for (const auto& c : cases) EXPECT_EQ(mark(c.input), c.expected) << "input: " << c.input;

  // Names are spliced in the order given and a repeated name is written again, not merged.
  Marked two_names = mark("<p>", {"a", "b", "a"});
  EXPECT_EQ(two_names, plain("<p a=\"\" b=\"\" a=\"\">"));
}

// A placeholder is a template element that carries the id attribute, has an empty or blank body
// and a plain end tag; names match in either case. The last of two id attributes wins, a missing
// value gives an empty id, and entities in the id stay undecoded. A root placeholder gets the
// splice inside its own HTML, not in a segment. Neighbouring placeholders have an empty segment
// between them.
TEST(MarkHtml, CutsAroundPlaceholders) {
  // In the nested case the outer template has a body, so it is an ordinary root element and gets
  // the splice, while the inner one is cut out at depth one. Templates inside a script are plain
  // text. "</template x>" rules out a placeholder but still closes the element, which is why the
  // following p is marked.
  const MarkCase cases[] = {
      {"<template c-render-id=\"c1\"> </template>",
       {{"", ""}, {{"c1", "<template c-render-id=\"c1\" x=\"\"> </template>", {"x"}}}}},
      {"<div><template c-render-id=\"c1\"> </template></div>",
       {{"<div x=\"\">", "</div>"}, {{"c1", "<template c-render-id=\"c1\"> </template>", {}}}}},
      {"<TEMPLATE C-RENDER-ID=\"c1\"></TEMPLATE >",
       {{"", ""}, {{"c1", "<TEMPLATE C-RENDER-ID=\"c1\" x=\"\"></TEMPLATE >", {"x"}}}}},
      {"<template c-render-id></template>", {{"", ""}, {{"", "<template c-render-id x=\"\"></template>", {"x"}}}}},
      {"<template c-render-id=\"a\" c-render-id=\"b\"></template>",
       {{"", ""}, {{"b", "<template c-render-id=\"a\" c-render-id=\"b\" x=\"\"></template>", {"x"}}}}},
      {"<template c-render-id=c&amp;1 ></template\n>",
       {{"", ""}, {{"c&amp;1", "<template c-render-id=c&amp;1 x=\"\" ></template\n>", {"x"}}}}},
      {"<div><template c-render-id=\"a\"></template><template c-render-id=\"b\"></template></div>",
       {{"<div x=\"\">", "", "</div>"},
        {{"a", "<template c-render-id=\"a\"></template>", {}}, {"b", "<template c-render-id=\"b\"></template>", {}}}}},
      {"<script><template c-render-id=\"s\"></template></script><template c-render-id=\"t\"></template>",
       {{"<script x=\"\"><template c-render-id=\"s\"></template></script>", ""},
        {{"t", "<template c-render-id=\"t\" x=\"\"></template>", {"x"}}}}},
      {"<template c-render-id=\"a\"><template c-render-id=\"b\"></template></template>",
       {{"<template c-render-id=\"a\" x=\"\">", "</template>"},
        {{"b", "<template c-render-id=\"b\"></template>", {}}}}},
      // Not placeholders: a body, self-closing, an attribute on the end tag,
      // another element name.
      {"<template c-render-id=\"c1\">x</template><p>",
       plain("<template c-render-id=\"c1\" x=\"\">x</template><p x=\"\">")},
      {"<template c-render-id=\"c1\"/>", plain("<template c-render-id=\"c1\" x=\"\"/>")},
      {"<template c-render-id=\"c1\"></template x><p>",
       plain("<template c-render-id=\"c1\" x=\"\"></template x><p x=\"\">")},
      {"<div c-render-id=\"c1\"></div>", plain("<div c-render-id=\"c1\" x=\"\"></div>")},
      {"<template c-render-id=\"c1\"></templat", plain("<template c-render-id=\"c1\" x=\"\"></templat")},
  };
  for (const auto& c : cases) EXPECT_EQ(mark(c.input), c.expected) << "input: " << c.input;
}

TEST(MarkLayout, ReportsOffsetsIntoTheInput) {
  //                 0         1         2         3         4
  //                 0123456789012345678901234567890123456789012345
  std::string html = "<p><template c-render-id></template><i k=v>";
  // Ranges are half-open byte offsets. The placeholder runs from "<" at 3 through the ">" at 35,
  // so its end is 36.
  MarkLayout layout = mark_layout(html, "c-render-id");
  EXPECT_EQ(layout.splices, (std::vector<std::size_t>{2}));  // <i> is inside <p>
  ASSERT_EQ(layout.placeholders.size(), 1u);
  const PlaceholderSpan& span = layout.placeholders[0];
  EXPECT_EQ(span.begin, 3u);
  EXPECT_EQ(span.end, 36u);
  EXPECT_EQ(span.id_begin, 24u);  // empty, right after the attribute name
  EXPECT_EQ(span.id_end, 24u);
  EXPECT_FALSE(span.at_root);

  layout = mark_layout("<template c-render-id='ab' x></template>", "c-render-id");
  ASSERT_EQ(layout.placeholders.size(), 1u);
  EXPECT_EQ(layout.placeholders[0].id_begin, 23u);
  EXPECT_EQ(layout.placeholders[0].id_end, 25u);
  EXPECT_TRUE(layout.placeholders[0].at_root);
  // A root placeholder's splice is in the same list as those of ordinary tags. It is at 28, on the
  // ">" after the x attribute, while the id covers only the text between the quotes, 23 to 25.
  EXPECT_EQ(layout.splices, (std::vector<std::size_t>{28}));
}

// Joining the result with the placeholders' HTML and taking every splice out
// again gives back the input; the parts always alternate.
TEST(MarkHtml, RandomMarkupRoundTrips) {
  // Mostly partial tokens, so random joins produce unclosed tags, stray quotes and overlapping
  // constructs; the complete placeholders make sure that some cuts happen.
  const std::vector<std::string> fragments = {"<div",
                                              "<p",
                                              "<br",
                                              "<template",
                                              "</template>",
                                              "</div>",
                                              "</p>",
                                              ">",
                                              "/>",
                                              "/",
                                              " ",
                                              "\n",
                                              "\f",
                                              "\v",
                                              "=",
                                              "\"",
                                              "'",
                                              "class",
                                              "c-render-id",
                                              "c-render-id=\"k\"",
                                              "x",
                                              "<!--",
                                              "-->",
                                              "<![CDATA[",
                                              "]]>",
                                              "<?",
                                              "?>",
                                              "<!",
                                              "<script>",
                                              "</script>",
                                              "<style",
                                              "</style",
                                              "a<b",
                                              "&amp;",
                                              "\xC3\xA9",
                                              "<template c-render-id=\"p\"></template>",
                                              "<TEMPLATE c-render-id=q> </TEMPLATE>",
                                              "<"};
  // Must equal what the two root names "r" and "s" insert together. No fragment begins with "r" or
  // contains a blank followed by "r", so this text can't occur in an input and removing it never
  // takes away original bytes.
  const std::string splice = " r=\"\" s=\"\"";
  // A fixed seed makes every run test the same inputs.
  std::mt19937 rng(1234);
  for (int round = 0; round < 5000; ++round) {
    std::string input;
    int parts = static_cast<int>(rng() % 24);
    for (int i = 0; i < parts; ++i) input += fragments[rng() % fragments.size()];
    // The + 1 allows the full length and avoids a modulo by zero for an empty input. The cut may
    // fall inside a tag or a multi-byte character.
    if (rng() % 4 == 0) input.resize(rng() % (input.size() + 1));  // truncate anywhere

    MarkResult r = mark_html(input, std::vector<std::string_view>{"r", "s"}, "c-render-id");
    // Stops the test before the indexing below could run past the segments.
    ASSERT_EQ(r.segments.size(), r.placeholders.size() + 1) << input;
    std::string joined = r.segments[0];
    for (std::size_t i = 0; i < r.placeholders.size(); ++i) {
      joined += r.placeholders[i].placeholder_html;
      joined += r.segments[i + 1];
    }
    std::string restored;
    for (std::size_t at = 0;;) {
      std::size_t hit = joined.find(splice, at);
      if (hit == std::string::npos) {
        restored.append(joined, at);
        break;
      }
      // Keeps the text between two splices. For a lone p tag the splice is found at 2, "<p" is
      // kept, and the search resumes at 12, just past its 10 characters, where only ">" is left.
      restored.append(joined, at, hit - at);
      at = hit + splice.size();
    }
    ASSERT_EQ(restored, input);
  }
}

}  // namespace
}  // namespace velto::html_transform
