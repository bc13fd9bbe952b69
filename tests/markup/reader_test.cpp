/*
 * Checks how Reader splits markup into events, which errors it reports, and how Writer turns
 * events back into text. Most reader tests go through events_of, which pulls events until Eof or
 * Error and flattens them into strings, so a case is one input and one list. The options add to
 * the plain splitting: end tag matching, void elements and raw text bodies. The writer tests feed
 * a Reader's events straight to a Writer, or build one tag by hand.
 */
#include "markup/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/writer.h"

namespace velto::markup {
namespace {

const char* kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::Start: return "start";
    case EventKind::End: return "end";
    case EventKind::Empty: return "empty";
    case EventKind::Text: return "text";
    case EventKind::CData: return "cdata";
    case EventKind::Comment: return "comment";
    case EventKind::Declaration: return "decl";
    case EventKind::ProcessingInstruction: return "pi";
    case EventKind::DocType: return "doctype";
    case EventKind::Reference: return "ref";
    case EventKind::Eof: return "eof";
    case EventKind::Error: return "error";
  }
  return "?";
}

// "kind:text" per event, the name in brackets for tags; an error ends the
// list with its message.
std::vector<std::string> events_of(std::string_view input, ReaderOptions options = {}) {
  Reader reader(input, options);
  std::vector<std::string> out;
  for (;;) {
    Event e = reader.next();
    // Eof adds no entry, so a list that does not end in a message means the input was read to its
    // end.
    if (e.kind == EventKind::Eof) return out;
    if (e.kind == EventKind::Error) {
      out.push_back(reader.error().message());
      return out;
    }
    std::string item = std::string(kind_name(e.kind)) + ":" + std::string(e.text);
    // The text of a start or empty tag also holds its attributes and blanks, so the name is shown
    // apart: `<br />` gives `empty:br [br]`. An end tag needs no such help, as its text comes
    // without trailing blanks: `</a >` gives `end:a`.
    if (e.kind == EventKind::Start || e.kind == EventKind::Empty) {
      item.append("[").append(e.name()).append("]");
    }
    out.push_back(item);
  }
}

using Events = std::vector<std::string>;

struct EventCase {
  const char* input;
  Events events;
};

TEST(MarkupReader, SplitsInputIntoEvents) {
  const EventCase cases[] = {
      {"", {}},
      {"plain", {"text:plain"}},
      {"\xEF\xBB\xBFx", {"text:x"}},
      {"a\xEF\xBB\xBF", {"text:a\xEF\xBB\xBF"}},
      {"<a href='x>y'>t</a >", {"start:a href='x>y'[a]", "text:t", "end:a"}},
      {"<br/><br />", {"empty:br[br]", "empty:br [br]"}},
      {"<p\fclass=a>", {"start:p\fclass=a[p\fclass=a]"}},
      {"<p\tx>", {"start:p\tx[p]"}},
      {"a &amp; b & c &x", {"text:a ", "ref:amp", "text: b ", "text:& c ", "text:&x"}},
      {"& ; &; &x", {"ref: ", "text: ", "ref:", "text: ", "text:&x"}},
      {"&a&b;<i>", {"text:&a", "ref:b", "start:i[i]"}},
      {"<!-- x -->", {"comment: x "}},
      {"<!---->", {"comment:"}},
      {"<!--->-->", {"comment:->"}},
      {"<![CDATA[<y>]]>", {"cdata:<y>"}},
      {"<?xml version='1'?><?pi z?><?"
       "?>",
       {"decl:xml version='1'", "pi:pi z", "pi:"}},
      {"<!doctype   html>", {"doctype:html"}},
      {"<!DOCTYPEhtml>", {"doctype:html"}},
      {"<!DOCTYPE x [<!ENTITY a 'b'>]>", {"doctype:x [<!ENTITY a 'b'>]"}},
      {"<div></span>", {"start:div[div]", "end:span"}},
      {"<div  >", {"start:div  [div]"}},
      {"a<b", {"text:a", "syntax error: tag not closed: `>` not found before end of input"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(events_of(c.input), c.events) << "input: " << c.input;
  }
}

struct ErrorCase {
  const char* input;
  bool check_end_names;
  const char* message;
};

TEST(MarkupReader, RejectsWithExactMessages) {
  const std::string unknown = "syntax error: unknown or missed symbol in markup";
  const std::string pi =
      "syntax error: processing instruction or xml declaration not closed: `?>` not found before "
      "end of input";
  const std::string comment = "syntax error: comment not closed: `-->` not found before end of input";
  const std::string doctype = "syntax error: DOCTYPE not closed: `>` not found before end of input";
  const std::string cdata = "syntax error: CDATA not closed: `]]>` not found before end of input";
  const std::string tag = "syntax error: tag not closed: `>` not found before end of input";
  const std::string no_name =
      "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type";
  // The message pointers point into the strings above, which must stay alive and unchanged while
  // the cases are used. The character after `<!` picks the message: `-` a comment, `[` CDATA, `D`
  // or `d` a DOCTYPE, anything else the unknown symbol. That is why `<!DOC>` is reported as an
  // unclosed DOCTYPE although it has a `>`. Opening characters cannot serve as closing ones too,
  // so `<!-->` and `<?>` are unclosed. The CDATA keyword must be in capitals.
  const ErrorCase cases[] = {
      {"<!x>", false, unknown.c_str()},
      {"<!", false, unknown.c_str()},
      {"<?>", false, pi.c_str()},
      {"<?pi", false, pi.c_str()},
      {"<?pi >", false, pi.c_str()},
      {"<!-- x", false, comment.c_str()},
      {"<!-->", false, comment.c_str()},
      {"<!-x-->", false, comment.c_str()},
      {"<!DOCTYPE html", false, doctype.c_str()},
      {"<!DOC>", false, doctype.c_str()},
      {"<!dock type>", false, doctype.c_str()},
      {"<!DOCTYPE x [<y>", false, doctype.c_str()},
      {"<![CDATA[x]>", false, cdata.c_str()},
      {"<![cdata[x]]>", false, cdata.c_str()},
      {"<div", false, tag.c_str()},
      {"<", false, tag.c_str()},
      {"</div", false, tag.c_str()},
      {"<div title='a>", false, tag.c_str()},
      {"<!DOCTYPE>", false, no_name.c_str()},
      {"<!DOCTYPE   >", false, no_name.c_str()},
      {"<p>x</p></div>", false, "ill-formed document: close tag `</div>` does not match any open tag"},
      {"<p>x</p></div>", true, "ill-formed document: close tag `</div>` does not match any open tag"},
      {"<div></span>", true, "ill-formed document: expected `</div>`, but `</span>` was found"},
      {"<div><DIV></div></DIV>", true, "ill-formed document: expected `</DIV>`, but `</div>` was found"},
  };
  for (const auto& c : cases) {
    // With end names unchecked, a stray `</div>` is still an error, while `<div></span>` is one
    // only when they are checked. Names are compared with their case, so `</div>` does not close
    // `<DIV>`.
    ReaderOptions options;
    options.check_end_names = c.check_end_names;
    Events events = events_of(c.input, options);
    // Calling back() on an empty vector is undefined, so the test stops here if neither an event
    // nor an error came.
    ASSERT_FALSE(events.empty()) << c.input;
    EXPECT_EQ(events.back(), c.message) << "input: " << c.input;
  }
}

TEST(MarkupReader, ErrorIsStickyAndRecordsWhere) {
  Reader reader("ok<p>x</p></q>rest");
  Event e;
  while ((e = reader.next()).kind != EventKind::Error) ASSERT_NE(e.kind, EventKind::Eof);
  // The offset is that of the `<` of the failing tag: `ok<p>x</p>` takes bytes 0 to 9, so `</q>`
  // begins at 10.
  EXPECT_EQ(e.offset, 10u);
  EXPECT_EQ(reader.error().kind, ReadErrorKind::UnmatchedEndTag);
  EXPECT_EQ(reader.error().found, "q");
  // A further call repeats the error and does not go on to the text `rest`.
  EXPECT_EQ(reader.next().kind, EventKind::Error);
}

TEST(MarkupReader, VoidElementsNeverWaitForAnEndTag) {
  ReaderOptions strict;
  strict.check_end_names = true;
  // Without HTML knowledge a void start tag is an open element.
  EXPECT_EQ(events_of("<div><br></div>", strict).back(),
            "ill-formed document: expected `</br>`, but `</div>` was found");

  strict.html_void_elements = true;
  // The br stays a Start event and gets no End event of its own; `</div>` simply passes over it.
  EXPECT_EQ(events_of("<div><br></div>", strict), (Events{"start:div[div]", "start:br[br]", "end:div"}));
  EXPECT_EQ(events_of("<div><BR></BR><img src='a'></div>", strict),
            (Events{"start:div[div]", "start:BR[BR]", "end:BR", "start:img src='a'[img]", "end:div"}));
  // The first `</br>` has already closed the br, so nothing is open when `</p>` comes.
  EXPECT_EQ(events_of("<br></br></p>", strict).back(),
            "ill-formed document: close tag `</p>` does not match any open tag");
  // A void end tag that closes no void element is matched like any other.
  EXPECT_EQ(events_of("<div></br></div>", strict).back(),
            "ill-formed document: expected `</div>`, but `</br>` was found");
  // A self-closed `<br/>` opens nothing, so there is no br left for `</br>` to close.
  EXPECT_EQ(events_of("<br/></br>", strict).back(),
            "ill-formed document: close tag `</br>` does not match any open tag");
  // An end tag closes the void elements it does not name on its way.
  EXPECT_EQ(events_of("<br><img></br>", strict), (Events{"start:br[br]", "start:img[img]", "end:br"}));
  // Names of 16 bytes or more are never void.
  EXPECT_EQ(events_of("<brbrbrbrbrbrbrbr></x>", strict).back(),
            "ill-formed document: expected `</brbrbrbrbrbrbrbr>`, but `</x>` was found");
}

TEST(MarkupReader, RawTextBodiesAreOneTextEvent) {
  ReaderOptions html;
  html.html_raw_text_elements = true;
  // End names are checked as well, which shows that finding the end of a body and matching its end
  // tag follow different rules about case.
  html.check_end_names = true;
  struct Case {
    const char* input;
    Events events;
  };
  // The body ends at an end tag with the same whole name in any case. So `</SCRIPT>` ends a script
  // body and is then refused by the exact name check, while `</scripts>` is part of the text. A
  // body with no end tag runs to the end of the input without an error. An empty body gives no
  // text event, a self-closed tag has no body, and neither `&amp;` nor `<!--` means anything
  // inside one.
  const Case cases[] = {
      {"<script>if (a<b) {}</script>", {"start:script[script]", "text:if (a<b) {}", "end:script"}},
      {"<style>p > a {} &amp;</style >", {"start:style[style]", "text:p > a {} &amp;", "end:style"}},
      {"<textarea><p></textarea><title><b></title>",
       {"start:textarea[textarea]", "text:<p>", "end:textarea", "start:title[title]", "text:<b>", "end:title"}},
      {"<script></script>", {"start:script[script]", "end:script"}},
      {"<script>x</scripts>y", {"start:script[script]", "text:x</scripts>y"}},
      {"<script>a</SCRIPT>",
       {"start:script[script]", "text:a", "ill-formed document: expected `</script>`, but `</SCRIPT>` was found"}},
      {"<script/><b>", {"empty:script[script]", "start:b[b]"}},
      {"<script><!-- </script>", {"start:script[script]", "text:<!-- ", "end:script"}},
  };
  for (const auto& c : cases) EXPECT_EQ(events_of(c.input, html), c.events) << c.input;

  // Without the option the body is markup.
  EXPECT_EQ(events_of("<script>a<b</script>"),
            (Events{"start:script[script]", "text:a", "start:b</script[b</script]"}));
}

TEST(MarkupWriter, WritesStandardForms) {
  // Most input comes back byte for byte, blanks inside a start tag included. What changes is the
  // DOCTYPE, written in capitals with one space, the blanks in an end tag, and a leading byte
  // order mark, which is lost.
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"a &amp; b & c <!-- x --> <![CDATA[<y>]]> <?pi z?>", "a &amp; b & c <!-- x --> <![CDATA[<y>]]> <?pi z?>"},
      {"<!doctype   html><div  ></div  ><br />", "<!DOCTYPE html><div  ></div><br />"},
      {"\xEF\xBB\xBF<p a=\"1\">&#x41;</p>", "<p a=\"1\">&#x41;</p>"},
      {"<?xml version=\"1.0\"?><?"
       "?>",
       "<?xml version=\"1.0\"?><?"
       "?>"},
  };
  for (const auto& c : cases) {
    std::string out;
    Writer writer(out);
    Reader reader(c.input);
    for (Event e = reader.next(); e.kind != EventKind::Eof; e = reader.next()) {
      ASSERT_NE(e.kind, EventKind::Error) << reader.error().message();
      writer.write(e);
    }
    EXPECT_EQ(out, c.output);
  }
}

TEST(MarkupWriter, AppendsAttributesInsideAnOpenTag) {
  // The text already there must survive, as the writer appends to the string it is given.
  std::string out = "x";
  Writer writer(out);
  writer.open_tag("div ");
  writer.append_empty_attribute("r");
  // The attribute brings its own leading space, so after "div " there are two. The open tag's text
  // leaves out both the `<` and what stood before it.
  EXPECT_EQ(writer.open_tag_text(), "div  r=\"\"");
  writer.close_empty_tag();
  EXPECT_EQ(out, "x<div  r=\"\"/>");
}

}  // namespace
}  // namespace velto::markup
