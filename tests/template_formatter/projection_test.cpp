// Contract projection records: equality, the two renderings, the error
// texts, and walks that must not recurse per nesting level.
#include <gtest/gtest.h>

#include <string>

#include "template_formatter/projection.h"
#include "template_formatter/projection_render.h"

namespace velto::template_formatter {
namespace {

// Even a body without items has one gap: these tests keep one gap more than items, before, between
// and after them.
DocumentProjection empty_document() {
  DocumentProjection d;
  d.body.gaps.push_back(GapProjection::exact(""));
  return d;
}

// Leaves the kind at its default, which the rendering tests below show as Static.
AttrProjection quoted_attr(char32_t quote) {
  AttrProjection a;
  a.key = "class";
  a.quote_char = quote;
  a.value.v = ExactValue{"a b"};
  return a;
}

// A chain of `depth` nested nodes, each the only item of its parent's body.
DocumentProjection chain(std::size_t depth, std::string innermost) {
  DocumentProjection d;
  // Built from the inside out: each turn moves the body so far into a new node, so nothing already
  // built is copied and a great depth stays cheap. With depth 0 the document is just the innermost
  // gap.
  BodyProjection body;
  body.gaps.push_back(GapProjection::exact(std::move(innermost)));
  for (std::size_t i = 0; i < depth; ++i) {
    NodeProjection node;
    node.start_tag.name = "div";
    node.end_tag = EndTagProjection{"div", "</div>", {}};
    node.body = std::move(body);
    // The body was moved from on the line before, so it is replaced by a fresh one before anything
    // is pushed onto it.
    body = BodyProjection();
    body.items.push_back(ItemProjection{std::move(node)});
    // One gap on each side of the single item.
    body.gaps.push_back(GapProjection::structural());
    body.gaps.push_back(GapProjection::structural());
  }
  d.body = std::move(body);
  return d;
}

TEST(ProjectionRecords, StructuralGapsIgnoreTheirWhiteSpaceButNeverEqualExact) {
  EXPECT_EQ(GapProjection::structural(), GapProjection::structural());
  EXPECT_NE(GapProjection::structural(), GapProjection::exact(""));
  EXPECT_NE(GapProjection::exact(" "), GapProjection::exact("  "));
  EXPECT_EQ(GapProjection::exact("\n"), GapProjection::exact("\n"));
  GapProjection s = GapProjection::structural();
  // Text set on a structural gap must not take part in equality, whereas exact gaps compare theirs
  // byte for byte.
  s.text = "ignored";
  EXPECT_EQ(s, GapProjection::structural());
}

TEST(ProjectionRecords, EqualityComparesEveryFieldAndNestedDocuments) {
  EXPECT_EQ(chain(3, "x"), chain(3, "x"));
  EXPECT_NE(chain(3, "x"), chain(3, "y"));
  // The same innermost text at another depth, so the nesting itself must count.
  EXPECT_NE(chain(3, "x"), chain(4, "x"));
  AttrProjection a = quoted_attr('"');
  AttrProjection b = quoted_attr('\'');
  EXPECT_NE(a, b);
  b.quote_char = '"';
  EXPECT_EQ(a, b);
  // A template value compares its nested document.
  auto template_value = [](std::string inner) {
    ValueProjection v;
    // Each call allocates its own nested document, so the equality expected below can only come
    // from comparing contents, not pointers.
    v.v = TemplateValue{" <>", std::make_unique<DocumentProjection>(chain(2, std::move(inner))), "</> "};
    return v;
  };
  EXPECT_EQ(template_value("x"), template_value("x"));
  EXPECT_NE(template_value("x"), template_value("z"));
  NodeProjection n1, n2;
  n1.start_tag.attrs.push_back(quoted_attr('"'));
  n2.start_tag.attrs.push_back(quoted_attr('"'));
  // The two nodes now differ only in the innermost gap of a template inside an attribute value,
  // which the comparison has to reach from the outer document.
  n1.start_tag.attrs[0].value = template_value("x");
  n2.start_tag.attrs[0].value = template_value("z");
  DocumentProjection d1 = empty_document(), d2 = empty_document();
  d1.body.items.push_back(ItemProjection{std::move(n1)});
  d2.body.items.push_back(ItemProjection{std::move(n2)});
  d1.body.gaps.push_back(GapProjection::structural());
  d2.body.gaps.push_back(GapProjection::structural());
  EXPECT_NE(d1, d2);
  // A value that is absent differs from one that is present but empty, as in an attribute without
  // a value against one with empty quotes.
  EXPECT_NE(ValueProjection{}, ValueProjection{ExactValue{""}});
}

TEST(ProjectionRecords, DeepProjectionsCompareAndFreeWithoutRecursion) {
  // Far deeper than any parser accepts; recursion per level would overflow.
  constexpr std::size_t kDepth = 100000;
  DocumentProjection a = chain(kDepth, "x");
  DocumentProjection b = chain(kDepth, "x");
  EXPECT_EQ(a, b);
  // Differs from the others only at the very bottom, so the comparison has to go through every
  // level before it can answer.
  DocumentProjection c = chain(kDepth, "y");
  EXPECT_NE(a, c);
  // Destruction of a, b, c at scope end must not recurse either.
}

TEST(ProjectionRendering, OneLineForm) {
  EXPECT_EQ(render_projection(empty_document(), RenderStyle::OneLine),
            "DocumentProjection { body: BodyProjection { items: [], gaps: [Exact(\"\")] }, comments: [] }");
  // Between single quotes the single quote is escaped and the double quote is not; the next check
  // shows the latter.
  EXPECT_EQ(render_projection(quoted_attr('\''), RenderStyle::OneLine),
            "AttrProjection { key: \"class\", kind: Static, quote_char: Some('\\''), value: Exact(\"a b\") }");
  EXPECT_EQ(render_projection(quoted_attr('"'), RenderStyle::OneLine),
            "AttrProjection { key: \"class\", kind: Static, quote_char: Some('\"'), value: Exact(\"a b\") }");
  // The optional whole appears as Some or None, while each field is a pair of texts.
  FillDataValue fill{"whole", {{"a", "b"}, {"c", "d"}}, std::nullopt};
  EXPECT_EQ(render_projection(ValueProjection{fill}, RenderStyle::OneLine),
            "FillData { whole: Some(\"whole\"), fields: [(\"a\", \"b\"), (\"c\", \"d\")], rest: None }");
  // Quotes within the syntax text are escaped, so the rendered string stays unambiguous; the
  // comment text is shown as it stands.
  EXPECT_EQ(
      render_projection(ValueProjection{PythonValue{"Name{\"x\"}", {"note|None|false|None"}}}, RenderStyle::OneLine),
      "Python { syntax: \"Name{\\\"x\\\"}\", comments: [\"note|None|false|None\"] }");
  // A value that holds nothing renders as a bare None, with no wrapper.
  EXPECT_EQ(render_projection(ValueProjection{}, RenderStyle::OneLine), "None");
  EXPECT_EQ(render_projection(CommentProjection{CommentProjectionKind::Html, "<!-- x -->"}, RenderStyle::OneLine),
            "CommentProjection { kind: Html, content: \"<!-- x -->\" }");
}

TEST(ProjectionRendering, MultiLineFormIndentsFourSpacesPerLevel) {
  DocumentProjection d = empty_document();
  d.body.gaps.push_back(GapProjection::structural());
  TextItem text{"hi"};
  d.body.items.push_back(ItemProjection{text});
  // Each entry ends with a comma, the last included, and wrappers such as Text and Exact open a
  // level of their own. An empty list stays on one line, as does Structural, which has no content.
  EXPECT_EQ(render_projection(d, RenderStyle::MultiLine),
            "DocumentProjection {\n"
            "    body: BodyProjection {\n"
            "        items: [\n"
            "            Text(\n"
            "                \"hi\",\n"
            "            ),\n"
            "        ],\n"
            "        gaps: [\n"
            "            Exact(\n"
            "                \"\",\n"
            "            ),\n"
            "            Structural,\n"
            "        ],\n"
            "    },\n"
            "    comments: [],\n"
            "}");
  EXPECT_EQ(render_projection(quoted_attr('\''), RenderStyle::MultiLine),
            "AttrProjection {\n"
            "    key: \"class\",\n"
            "    kind: Static,\n"
            "    quote_char: Some(\n"
            "        '\\'',\n"
            "    ),\n"
            "    value: Exact(\n"
            "        \"a b\",\n"
            "    ),\n"
            "}");
}

TEST(ProjectionRendering, TextEscapes) {
  // In quoted text it is the double quote that is escaped and the single quote that stays, the
  // reverse of the quote_char rendering.
  EXPECT_EQ(render_quoted_text("a\\b\"c'\n\r\t"), "\"a\\\\b\\\"c'\\n\\r\\t\"");
  // The explicit length is needed because the text begins with a NUL, at which a plain literal
  // would end. NUL has a short escape, other control characters the hexadecimal form without
  // leading zeros.
  EXPECT_EQ(render_quoted_text(std::string("\0\x01\x7f", 3)), "\"\\0\\u{1}\\u{7f}\"");
  // Invisible characters are escaped by code point and not by byte: the two bytes c2 85 become
  // u{85}. Visible non-ASCII characters, as in the next check, pass through unchanged.
  EXPECT_EQ(render_quoted_text("\xc2\x85 \xe2\x80\x8b \xef\xbb\xbf"), "\"\\u{85} \\u{200b} \\u{feff}\"");
  EXPECT_EQ(render_quoted_text("caf\xc3\xa9 \xe2\x82\xac"), "\"caf\xc3\xa9 \xe2\x82\xac\"");
  AttrProjection a = quoted_attr('\\');
  EXPECT_NE(render_projection(a, RenderStyle::OneLine).find("Some('\\\\')"), std::string::npos);
}

// Escapes at either end of a run of plain text, and between two runs.
TEST(ProjectionRendering, EscapesAmidPlainText) {
  // Bytes that are not valid UTF-8 each become one replacement character, so the cut-off pair e2
  // 82 gives two. Some literals are split because a hexadecimal escape would otherwise swallow a
  // following letter such as b or c. The long case has an apostrophe that needs no escape between
  // its runs.
  const struct {
    std::string text, rendered;
  } cases[] = {
      {"", "\"\""},
      {" ~", "\" ~\""},
      {"\"abc", "\"\\\"abc\""},
      {"abc\\", "\"abc\\\\\""},
      {"ab\ncd\x1f ef\x7fgh", "\"ab\\ncd\\u{1f} ef\\u{7f}gh\""},
      {"x\xffy", "\"x\xef\xbf\xbdy\""},
      {"x\xe2\x82y", "\"x\xef\xbf\xbd\xef\xbf\xbdy\""},
      {"a\xc3\xa9"
       "b\xe2\x80\x8b"
       "c",
       "\"a\xc3\xa9"
       "b\\u{200b}c\""},
      {std::string(300, 'a') + "'" + std::string(300, 'b'),
       "\"" + std::string(300, 'a') + "'" + std::string(300, 'b') + "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(render_quoted_text(c.text), c.rendered) << c.text;
}

TEST(ProjectionRendering, CappedRenderingEndsWithTheMarkerOnACharacterBoundary) {
  DocumentProjection d = chain(50, std::string(1000, 'x'));
  const std::string full = render_projection(d, RenderStyle::MultiLine);
  EXPECT_EQ(full.find(kRenderTruncationMarker), std::string::npos);
  const std::string capped = render_projection(d, RenderStyle::MultiLine, 4096);
  // The marker is added on top of the cap and not counted in it. The cut falls among single-byte
  // characters here, so exactly 4096 bytes of the full text remain.
  EXPECT_EQ(capped.size(), 4096 + kRenderTruncationMarker.size());
  EXPECT_EQ(capped.substr(0, 4096), full.substr(0, 4096));
  EXPECT_TRUE(capped.ends_with(kRenderTruncationMarker));
  // A cap inside a multi-byte character cuts before it.
  const std::string euro_full = render_projection(chain(0, "\xe2\x82\xac\xe2\x82\xac"), RenderStyle::OneLine);
  const std::size_t at = euro_full.find("\xe2\x82\xac");
  ASSERT_NE(at, std::string::npos);
  // The euro sign takes the three bytes from at to at + 2, so this cap would keep two of them. The
  // cut moves back to at, and the character is dropped whole.
  const std::string cut = render_projection(chain(0, "\xe2\x82\xac\xe2\x82\xac"), RenderStyle::OneLine, at + 2);
  EXPECT_EQ(cut, euro_full.substr(0, at) + std::string(kRenderTruncationMarker));
  // A huge, deep projection renders within the cap, quickly.
  DocumentProjection deep = chain(100000, "x");
  const std::string deep_text = render_projection(deep, RenderStyle::MultiLine, kMismatchRenderCap);
  // The projection is far larger than the cap, so the length is exactly the cap plus the marker.
  EXPECT_EQ(deep_text.size(), kMismatchRenderCap + kRenderTruncationMarker.size());
}

TEST(ProjectionErrors, DisplayTexts) {
  EXPECT_EQ(ProjectionError::parse_failed("Parse error: x").display(),
            "Velto parse failed while building the formatter contract projection: Parse error: x");
  // The span is shown as given, even with its start behind its end.
  EXPECT_EQ(ProjectionError::invalid_span("body gap", 4, 2, 10).display(),
            "invalid body gap span 4..2 for a 10-byte source");
  EXPECT_EQ(ProjectionError::span_mismatch("end tag name", 3, 5).display(),
            "end tag name span 3..5 does not match its token content");
  EXPECT_EQ(ProjectionError::body_items_overlap(7).display(), "body items overlap or are out of order at byte 7");
  EXPECT_EQ(ProjectionError::unclaimed_gap(1, 9).display(), "unclaimed non-whitespace source in body gap 1..9");
  // Both renderings are inserted as they are, so one of several lines continues below its label.
  EXPECT_EQ(ProjectionError::changed("A\nB", "C").display(),
            "formatter contract projection changed\nbefore: A\nB\nafter: C");
  EXPECT_EQ(ProjectionError::python_projection_failed("c-for clause", "bad at byte range 1..2").display(),
            "Python projection failed for c-for clause: bad at byte range 1..2");
}

}  // namespace
}  // namespace velto::template_formatter
