/*
 * Drives transform_html() from hand-written tables of cases and from random joins of markup
 * fragments. Table rows go through transform(), which turns a result into an Outcome, and the
 * whole Outcome is compared, so html, captured values and error text are checked in one step. The
 * random test calls the transform directly and has comparable_events() read input and output
 * again, since the two may differ in bytes while meaning the same. Output accepted with the
 * end-name check on is then fed back in and must come out unchanged.
 */
#include "html_transform/transform_html.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "markup/html_names.h"
#include "markup/reader.h"

namespace velto::html_transform {
namespace {

using Strings = std::vector<std::string>;
using Captured = std::vector<std::pair<std::string, Strings>>;

// Equality covers the three members together, so a row that expects an error also demands empty
// html and no captures. The captured list is a vector, so the order of its entries and of the
// names within each one counts too.
struct Outcome {
  std::string html;
  Captured captured;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

// gtest finds this operator through the type's namespace and uses it to print mismatches. Names
// are followed by a comma each, so {"123", {"r", "a"}} prints as 123: [r,a,].
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "html '" << o.html << "' captured {";
  for (const auto& [value, names] : o.captured) {
    os << value << ": [";
    for (const auto& n : names) os << n << ",";
    os << "] ";
  }
  return os << "} error '" << o.error << "'";
}

// Names are views, so their text must outlive the call that uses them; the tests pass string
// literals. With the defaults, an element outside any other gets r and then a, and a nested one
// gets only a.
struct Args {
  std::vector<std::string_view> root = {"r"};
  std::vector<std::string_view> all = {"a"};
  std::optional<std::string_view> tracked;
  bool check = false;
};

// An empty error string stands for success. The result is copied into strings that the Outcome
// owns, so it can be kept and printed after the result is gone.
Outcome transform(std::string_view html, const Args& args = {}) {
  TransformSettings settings{args.root, args.all, args.tracked, args.check};
  TransformResult r = transform_html(html, settings);
  Outcome o{r.html, {}, r.error ? r.error->message() : ""};
  for (auto& c : r.captured) o.captured.emplace_back(c.value, c.added);
  return o;
}

Outcome ok(std::string html, Captured captured = {}) { return {std::move(html), std::move(captured), ""}; }
// Expects no html at all, even where good markup came first: "<p>x</p></div>" must not give back
// its valid first part.
Outcome fails(std::string message) { return {"", {}, std::move(message)}; }

Args checked() {
  Args a;
  a.check = true;
  return a;
}
Args tracking(std::string_view name, std::vector<std::string_view> root = {"r"},
              std::vector<std::string_view> all = {"a"}) {
  // The check stays off here, so the tracking rows run with the plain stack, where an end tag
  // closes whatever is open.
  Args a;
  a.root = std::move(root);
  a.all = std::move(all);
  a.tracked = name;
  return a;
}

struct Case {
  std::string input;
  // Writing {} in a row keeps the defaults r and a. Writing {{}, {}, {}, false} replaces both
  // lists with empty ones, so "<p>" comes out as it went in.
  Args args;
  Outcome expected;
};

// The div is a root, so it gets the root name first and then the general one, and the captured
// entry for 123 lists both in that order. The nested p gets only the general name and, having no
// data-id, adds no entry.
TEST(TransformHtml, DocumentedExample) {
  EXPECT_EQ(transform("<div data-id=\"123\"><p>Hello</p></div>", tracking("data-id", {"data-root-id"}, {"data-v-123"})),
            ok("<div data-id=\"123\" data-root-id=\"\" data-v-123=\"\"><p data-v-123=\"\">Hello</p></div>",
               {{"123", {"data-root-id", "data-v-123"}}}));
}

// New attributes go after the tag's existing text, which is kept byte for byte: "<div >" keeps its
// space and ends up with two before r. A void start tag is written self-closed and its end tag is
// dropped, whatever the case of the name, as "<BR></BR>" shows. Only the doctype keyword and the
// space after it are rewritten.
TEST(TransformHtml, AddsAttributesAndNormalizes) {
  // An element counts as a root when the stack is empty. In "<div>x</div  ><p>" the end tag
  // empties it, so p gets r as well. A dropped void end tag still pops: in "<div></br></div>" the
  // "</br>" takes div off, and "</div>" then finds nothing open. Names repeated in the settings
  // are written as often as they are listed, so root {r, r} with all {r} gives three.
  const Case cases[] = {
      {"", {}, ok("")},
      {"<div><p>x</p></div>", {}, ok("<div r=\"\" a=\"\"><p a=\"\">x</p></div>")},
      {"<div >", {}, ok("<div  r=\"\" a=\"\">")},
      {"<br />", {}, ok("<br  r=\"\" a=\"\"/>")},
      {"<br>", {}, ok("<br r=\"\" a=\"\"/>")},
      {"<BR></BR>", {}, ok("<BR r=\"\" a=\"\"/>")},
      {"<div><br></div>", {}, ok("<div r=\"\" a=\"\"><br a=\"\"/></div>")},
      {"<div>", {}, ok("<div r=\"\" a=\"\">")},
      {"<div></span>", {}, ok("<div r=\"\" a=\"\"></span>")},
      {"<div>x</div  ><p>", {}, ok("<div r=\"\" a=\"\">x</div><p r=\"\" a=\"\">")},
      {"<!doctype   html>", {}, ok("<!DOCTYPE html>")},
      {"<!DOCTYPEhtml>", {}, ok("<!DOCTYPE html>")},
      {"a &amp; b & c <!-- x --> <![CDATA[<y>]]> <?pi z?>",
       {},
       ok("a &amp; b & c <!-- x --> <![CDATA[<y>]]> <?pi z?>")},
      {"<?"
       "?>& ; &; &x",
       {},
       ok("<?"
          "?>& ; &; &x")},
      {"\xEF\xBB\xBF<p>", {}, ok("<p r=\"\" a=\"\">")},
      {"<div title=\"a>b\">", {}, ok("<div title=\"a>b\" r=\"\" a=\"\">")},
      {"<p/><p/>", {}, ok("<p r=\"\" a=\"\"/><p r=\"\" a=\"\"/>")},
      {"<i></i><i></i>", {}, ok("<i r=\"\" a=\"\"></i><i r=\"\" a=\"\"></i>")},
      {"<p>\xC3\xA9&#233;</p>", {}, ok("<p r=\"\" a=\"\">\xC3\xA9&#233;</p>")},
      {"<p>", {{}, {}, {}, false}, ok("<p>")},
      {"<p>", {{"r", "r"}, {"r"}, {}, false}, ok("<p r=\"\" r=\"\" r=\"\">")},
      // Raw-text bodies are text, not markup.
      {"<script>if (a<b) {}</script>", {}, ok("<script r=\"\" a=\"\">if (a<b) {}</script>")},
      {"<style>p > a {}</style>", {}, ok("<style r=\"\" a=\"\">p > a {}</style>")},
      {"<div><script>x = '</div>'</script></div><p>", checked(),
       ok("<div r=\"\" a=\"\"><script a=\"\">x = '</div>'</script></div><p r=\"\" a=\"\">")},
      {"<title>a<b>&amp;</title><textarea></p></textarea>",
       {},
       ok("<title r=\"\" a=\"\">a<b>&amp;</title><textarea r=\"\" a=\"\"></p></textarea>")},
      {"<script>let s = '<!x';", {}, ok("<script r=\"\" a=\"\">let s = '<!x';")},
      // Void elements never wait for an end tag.
      {"<div><br></div>", checked(), ok("<div r=\"\" a=\"\"><br a=\"\"/></div>")},
      {"<ul><li><img src=x></li></ul>", checked(), ok("<ul r=\"\" a=\"\"><li a=\"\"><img src=x a=\"\"/></li></ul>")},
      {"<br></br><img src=x></img>", checked(), ok("<br r=\"\" a=\"\"/><img src=x r=\"\" a=\"\"/>")},
      // Without the check a void start tag still takes an end tag off the
      // reader's stack, as it always did.
      {"<p><br></p></p>", {}, ok("<p r=\"\" a=\"\"><br a=\"\"/></p></p>")},
      {"<div></br></div>", {}, fails("ill-formed document: close tag `</div>` does not match any open tag")},
      // "/>" written right after an unquoted value would join it.
      {"<img src=a.png><br><input disabled>", {{}, {}, {}, false}, ok("<img src=a.png /><br/><input disabled/>")},
      {"<img src=\"a.png\"><img alt='x'><img src=a.png/>",
       {{}, {}, {}, false},
       ok("<img src=\"a.png\"/><img alt='x'/><img src=a.png/>")},
  };
  // EXPECT keeps going after a mismatch, so one bad row does not hide the rows behind it. The
  // input is printed because the Outcome does not contain it.
  for (const auto& c : cases) EXPECT_EQ(transform(c.input, c.args), c.expected) << "input: " << c.input;
}

// The messages are compared in full, so any change to the reader's wording must be made here too.
// Errors found by the reader and errors found by the end-name check both arrive as the same kind
// of result.
TEST(TransformHtml, RejectsWithReaderMessages) {
  // With the check on, an end tag must equal the innermost open name, case included:
  // "<div><DIV></div>" expects "</DIV>". The mode also moves the point of failure. For
  // "<p></br></p>" the plain stack lets "</br>" pop p and fails at "</p>", while the check already
  // stops at "</br>". A self-closed "<br/>" leaves nothing open, so a "</br>" after it fails in
  // both modes.
  const Case cases[] = {
      {"<div", {}, fails("syntax error: tag not closed: `>` not found before end of input")},
      {"1<2", {}, fails("syntax error: tag not closed: `>` not found before end of input")},
      {"<p>x</p><!-- x", {}, fails("syntax error: comment not closed: `-->` not found before end of input")},
      {"<!x>", {}, fails("syntax error: unknown or missed symbol in markup")},
      {"<?>",
       {},
       fails("syntax error: processing instruction or xml declaration not closed: `?>` not "
             "found before end of input")},
      {"<!DOCTYPE>",
       {},
       fails("ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type")},
      {"<!DOCTYPE   >",
       {},
       fails("ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type")},
      {"<p>x</p></div>", {}, fails("ill-formed document: close tag `</div>` does not match any open tag")},
      {"<p>x</p></div>", checked(), fails("ill-formed document: close tag `</div>` does not match any open tag")},
      {"<br></br></p>", {}, fails("ill-formed document: close tag `</p>` does not match any open tag")},
      {"<div></span>", checked(), fails("ill-formed document: expected `</div>`, but `</span>` was found")},
      {"<div><DIV></div></DIV>", checked(), fails("ill-formed document: expected `</DIV>`, but `</div>` was found")},
      // The check is never more lenient than the plain stack: a stray void
      // end tag fails in both modes.
      {"<br/></br>", {}, fails("ill-formed document: close tag `</br>` does not match any open tag")},
      {"<br/></br>", checked(), fails("ill-formed document: close tag `</br>` does not match any open tag")},
      {"<p></br></p>", {}, fails("ill-formed document: close tag `</p>` does not match any open tag")},
      {"<p></br></p>", checked(), fails("ill-formed document: expected `</p>`, but `</br>` was found")},
      {"<div></br></div>", checked(), fails("ill-formed document: expected `</div>`, but `</br>` was found")},
      {"<p><br></p></p>", checked(), fails("ill-formed document: close tag `</p>` does not match any open tag")},
      {"<br></br></p>", checked(), fails("ill-formed document: close tag `</p>` does not match any open tag")},
      {"<SCRIPT>a<b</script>", checked(),
       fails("ill-formed document: expected `</SCRIPT>`, but `</script>` was found")},
  };
  for (const auto& c : cases) EXPECT_EQ(transform(c.input, c.args), c.expected) << "input: " << c.input;
}

TEST(TransformHtml, TracksAddedAttributes) {
  // Only a quoted value is captured, and the first attribute of that exact name decides: data-id=1
  // followed by data-id="5" captures nothing. The value is the raw source text, so a&amp;b stays
  // undecoded. A value met twice has one entry: the nested i gets only a, the later root i gets r
  // and a, and the entry for 1 holds r and a. An element given no names still has an entry with an
  // empty list, and an added attribute can itself be the tracked one.
  const Case cases[] = {
      {"<div data-id='7'>", tracking("data-id"), ok("<div data-id='7' r=\"\" a=\"\">", {{"7", {"r", "a"}}})},
      {"<div data-id>", tracking("data-id"), ok("<div data-id r=\"\" a=\"\">")},
      {"<div data-id=7>", tracking("data-id"), ok("<div data-id=7 r=\"\" a=\"\">")},
      {"<p>", tracking("data-id", {}, {"data-id"}), ok("<p data-id=\"\">", {{"", {"data-id"}}})},
      {"<div><i data-id=\"1\"></i></div><i data-id=\"1\"></i>", tracking("data-id"),
       ok("<div r=\"\" a=\"\"><i data-id=\"1\" a=\"\"></i></div><i data-id=\"1\" r=\"\" a=\"\"></i>",
          {{"1", {"r", "a"}}})},
      {"<i data-id=\"1\"><b data-id=\"2\"></b></i><i data-id=\"1\"/>", tracking("data-id", {"r"}, {}),
       ok("<i data-id=\"1\" r=\"\"><b data-id=\"2\"></b></i><i data-id=\"1\" r=\"\"/>", {{"1", {"r"}}, {"2", {}}})},
      {"<div data-id=\"1\" data-id=\"2\">", tracking("data-id"),
       ok("<div data-id=\"1\" data-id=\"2\" r=\"\" a=\"\">", {{"1", {"r", "a"}}})},
      {"<p x data-id=\"5\">", tracking("data-id"), ok("<p x data-id=\"5\" r=\"\" a=\"\">", {{"5", {"r", "a"}}})},
      {"<p data-id=1 data-id=\"5\">", tracking("data-id"), ok("<p data-id=1 data-id=\"5\" r=\"\" a=\"\">")},
      {"<p data-ID=\"1\">", tracking("data-id"), ok("<p data-ID=\"1\" r=\"\" a=\"\">")},
      {"<p data-id=\"a&amp;b\">", tracking("data-id"),
       ok("<p data-id=\"a&amp;b\" r=\"\" a=\"\">", {{"a&amp;b", {"r", "a"}}})},
      {"<br data-id=\"v\">", tracking("data-id"), ok("<br data-id=\"v\" r=\"\" a=\"\"/>", {{"v", {"r", "a"}}})},
      {"<p data-id=\"1\">", tracking("other"), ok("<p data-id=\"1\" r=\"\" a=\"\">")},
  };
  for (const auto& c : cases) EXPECT_EQ(transform(c.input, c.args), c.expected) << "input: " << c.input;
}

// Events of a text, with tags reduced to name and the attributes the transform
// did not add, so that an input and its output can be compared.
std::vector<std::string> comparable_events(std::string_view html, bool normalize_voids) {
  markup::ReaderOptions options;
  options.html_void_elements = true;  // compare void tags by name, not by stack
  // Without this the body of "<script>if (a<b) {}</script>" would be read as markup, and the
  // events would no longer follow what the transform saw.
  options.html_raw_text_elements = true;
  markup::Reader reader(html, options);
  std::vector<std::string> out;
  for (;;) {
    markup::Event e = reader.next();
    if (e.kind == markup::EventKind::Eof) return out;
    if (e.kind == markup::EventKind::Error) {
      // The error becomes the last entry, so output that fails to reread cannot compare equal to
      // input that reads to its end.
      out.push_back("error: " + reader.error().message());
      return out;
    }
    std::string text(e.text);
    auto kind = e.kind;
    if (kind == markup::EventKind::Start || kind == markup::EventKind::Empty) {
      // Removes the exact text that the default settings add. This depends on no fragment
      // containing r="" or a="" itself. Each pass shortens the text, so the inner loop ends.
      for (std::string_view added : {" r=\"\"", " a=\"\""}) {
        for (std::size_t at; (at = text.find(added)) != std::string::npos;) text.erase(at, added.size());
      }
      // Set for the input only: the transform turns "<br>" into "<br/>", so the input's start
      // event is counted as an empty one. The output is read as it stands, and a void tag left
      // open there shows up as a difference.
      if (normalize_voids && markup::is_void_element(e.name())) kind = markup::EventKind::Empty;
    }
    if (kind == markup::EventKind::End && normalize_voids && markup::is_void_element(e.text)) continue;
    // The 3 has to be the number of EventKind::Text, since the push below writes the kind in
    // decimal. For "a</br>b" the input gives two texts around a skipped tag, joined here to
    // "3:ab", which is what the output's single text gives.
    if (kind == markup::EventKind::Text && !out.empty() && out.back().starts_with("3:")) {
      out.back() += text;  // text may split differently around dropped tags
      continue;
    }
    out.push_back(std::to_string(static_cast<int>(kind)) + ":" + text);
  }
}

TEST(TransformHtml, OutputRereadsToTheSameEvents) {
  // Holds matched tags, stray tags, raw text, lone characters and two pieces that can break a
  // document, so that joins reach both the accepting and the rejecting paths.
  const std::vector<std::string> fragments = {"<div>",
                                              "</div>",
                                              "<p class=\"x\">",
                                              "</p>",
                                              "<br>",
                                              "</br>",
                                              "<img src='a'/>",
                                              "text",
                                              " ",
                                              "\n",
                                              "&amp;",
                                              "&",
                                              ";",
                                              "<!-- c -->",
                                              "<![CDATA[<x>]]>",
                                              "<?pi y?>",
                                              "<!DOCTYPE html>",
                                              "<script>if (a<b) {}</script>",
                                              "<style>a > b {}</style>",
                                              "<SPAN title='a>b'>",
                                              "</SPAN>",
                                              "<i data-id=\"1\">",
                                              "</i>",
                                              "\xC3\xA9",
                                              "<textarea><b></textarea>",
                                              "<",
                                              "<!x>"};
  // The seed is fixed and mt19937's sequence is set by the standard, so a failing round comes back
  // on the next run. Adding a fragment or another draw changes all later inputs.
  std::mt19937 rng(99);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string input;
    int parts = static_cast<int>(rng() % 20);
    // Between 0 and 19 pieces are joined with nothing between them, so neighbours can merge: "<"
    // followed by "text" begins a tag.
    for (int i = 0; i < parts; ++i) input += fragments[rng() % fragments.size()];
    Args args;
    args.check = rng() % 2 == 0;
    args.tracked = "data-id";
    TransformResult r = transform_html(input, TransformSettings{args.root, args.all, args.tracked, args.check});
    // A rejected input has no output to compare; what remains to check is that no partial html
    // comes with the error.
    if (r.error) {
      EXPECT_TRUE(r.html.empty());
      continue;
    }
    ++accepted;
    ASSERT_EQ(comparable_events(r.html, false), comparable_events(input, true)) << input;
    // With the end-name check, re-transforming the output with nothing to
    // add is the identity. (Without it a void start tag may have taken a
    // stray end tag off the stack, and the output no longer has that tag.)
    if (args.check) {
      TransformResult again = transform_html(r.html, TransformSettings{{}, {}, std::nullopt, true});
      // Checked before the html, because an error leaves the html empty and the comparison below
      // would hide the cause.
      ASSERT_FALSE(again.error) << r.html;
      ASSERT_EQ(again.html, r.html);
    }
  }
  // Guards against an empty success: if nearly all of the 4000 rounds were rejected, the
  // comparisons above would hardly run.
  EXPECT_GT(accepted, 500);
}

}  // namespace
}  // namespace velto::html_transform
