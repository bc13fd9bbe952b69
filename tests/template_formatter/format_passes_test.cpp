// Whole formatting runs: the text a template comes out as, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "printing_bridge.h"
#include "template_formatter/format_passes.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

std::string formatted(const std::string& source) {
  static const testing::PrintingBridge printing;
  auto result = run_format_passes(source, printing);
  if (!result.ok()) return "ERROR " + result.error().message;
  return result.value().text;
}

struct Case {
  std::string input;
  std::string output;
};

void check_all(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(formatted(c.input), c.output);
    // A second run changes nothing.
    EXPECT_EQ(formatted(c.output), c.output);
  }
}

TEST(FormatPasses, BlockBodiesBreakWithTwoSpaceIndent) {
  check_all({
      {"<div><p>a</p><p>b</p></div>", "<div>\n  <p>a</p>\n  <p>b</p>\n</div>"},
      {"<span><p>a</p><p>b</p></span>", "<span><p>a</p><p>b</p></span>"},
      {"<div><p>a</p>{{ x }}<p>b</p></div>", "<div><p>a</p>{{ x }}<p>b</p></div>"},
      {"<!DOCTYPE html>\n<html><body><p>x</p></body></html>",
       "<!DOCTYPE html>\n<html>\n  <body>\n    <p>x</p>\n  </body>\n</html>"},
      {"<select><option>a</option><option>b</option></select>",
       "<select>\n  <option>a</option>\n  <option>b</option>\n</select>"},
      {"<p><option>a</option><option>b</option></p>", "<p><option>a</option><option>b</option></p>"},
      {"<pre>  <p>a</p><p>b</p>  </pre>", "<pre>  <p>a</p><p>b</p>  </pre>"},
      {"<textarea> <p>a</p> </textarea>", "<textarea> <p>a</p> </textarea>"},
      // A loop or condition without its other branch is inline.
      {"<div><c-if cond=\"x\"><p>a</p></c-if></div>", "<div><c-if cond=\"x\"><p>a</p></c-if></div>"},
      {"<div><c-if cond=\"x\"><p>a</p></c-if><c-else><p>b</p></c-else></div>",
       "<div>\n  <c-if cond=\"x\">\n    <p>a</p>\n  </c-if>\n  <c-else>\n    <p>b</p>\n  </c-else>\n</div>"},
      // The document's first line break is the one every break uses.
      {"<div>\r\n<p>a</p><p>b</p></div>\n", "<div>\r\n  <p>a</p>\r\n  <p>b</p>\r\n</div>\r\n"},
      {"<div>\r<p>a</p></div>", "<div>\r  <p>a</p>\r</div>"},
  });
}

TEST(FormatPasses, StartTagsLoseStraySpaceAndBreakPastTheLineLimit) {
  const std::string a = "a=\"" + std::string(40, 'x') + "\"";  // 44 characters
  // indent 0 + "<div" + two spaces + 44 + b + ">" + "</div>" = 100 with b of 43
  const std::string b100 = "b=\"" + std::string(39, 'y') + "\"";
  const std::string b101 = "b=\"" + std::string(40, 'y') + "\"";
  const std::string b104 = "b=\"" + std::string(43, 'y') + "\"";  // at indent 2 with "/>": 101
  const std::string wide = "c=\"" + std::string(60, 'w') + "\"";
  const std::string accented = "b=\"" + [] {
    std::string s;
    for (int i = 0; i < 39; ++i) s += "\xC3\xA9";  // two bytes, one column each
    return s;
  }() + "\"";
  check_all({
      {"<div  ></div>", "<div></div>"},
      {"<br />", "<br/>"},
      {"<a href = \"x\">y</a>", "<a href=\"x\">y</a>"},
      {"<a\n  href='x'\n  title=y>z</a>", "<a href='x' title=y>z</a>"},
      {"<div " + a + "   " + b100 + "></div>", "<div " + a + " " + b100 + "></div>"},
      {"<div " + a + " " + accented + "></div>", "<div " + a + " " + accented + "></div>"},
      {"<div " + a + " " + b101 + "></div>", "<div\n  " + a + "\n  " + b101 + "\n></div>"},
      {"<div><div " + a + " " + b104 + "/></div>", "<div>\n  <div\n    " + a + "\n    " + b104 + "\n  />\n</div>"},
      // One long attribute stays; a long one among several breaks them all.
      {"<div " + wide + "></div>", "<div " + wide + "></div>"},
      {"<div x " + wide + "></div>", "<div\n  x\n  " + wide + "\n></div>"},
      {"<p a=\"1\" {# note #}  b=\"2\">x</p>", "<p a=\"1\" {# note #} b=\"2\">x</p>"},
  });
}

// Far right on a line, where lines of their own would start past the limit:
// up to the last column with room the layout is as anywhere, one column
// further things stay on their line.
TEST(FormatPasses, FarRightStaysOnItsLineFromTheFirstColumnWithoutRoom) {
  const auto built_in = [](const std::string& source) {
    auto result = run_format_passes(source);
    return result.ok() ? result.value().text : "ERROR " + result.error().message;
  };
  const std::string call = "{{ f(aaaa,bbbb) }}";
  const std::string tag = "<b c=\"1234567\" d=\"1234567\">x</b>";
  const std::string block = "</span><div><p>a</p></div>";
  const struct {
    std::string input, output;
  } cases[] = {
      // An expression whose `{{` stands at column 84 still has a width of 10.
      {std::string(84, 'x') + call, std::string(84, 'x') + "{{\n" + std::string(86, ' ') + "f(\n" +
                                        std::string(88, ' ') + "aaaa,\n" + std::string(88, ' ') + "bbbb,\n" +
                                        std::string(86, ' ') + ")\n" + std::string(84, ' ') + "}}"},
      {std::string(85, 'x') + call, std::string(85, 'x') + "{{ f(aaaa, bbbb) }}"},
      // At column 0 a rest of line that leaves a width of 1 still breaks it;
      // one that leaves none keeps a one-line expression on its line, while
      // one written over lines keeps its block form.
      {call + " " + std::string(92, 'y'), "{{\n  f(\n    aaaa,\n    bbbb,\n  )\n}} " + std::string(92, 'y')},
      {call + " " + std::string(93, 'y'), "{{ f(aaaa, bbbb) }} " + std::string(93, 'y')},
      {"{{ f(aaaa,\nbbbb) }} " + std::string(93, 'y'),
       "{{\n  f(\n    aaaa,\n    bbbb,\n  )\n}} " + std::string(93, 'y')},
      // A start tag at column 88 still breaks; at 89 none of its items fit.
      {std::string(88, 'x') + tag, std::string(88, 'x') + "<b\n" + std::string(90, ' ') + "c=\"1234567\"\n" +
                                       std::string(90, ' ') + "d=\"1234567\"\n" + std::string(88, ' ') + ">x</b>"},
      {std::string(89, 'x') + tag, std::string(89, 'x') + tag},
      // A block element at column 88 lays out its body; at 89 it keeps it.
      {"<span>" + std::string(75, 'x') + block, "<span>" + std::string(75, 'x') + "</span><div>\n" +
                                                    std::string(90, ' ') + "<p>a</p>\n" + std::string(88, ' ') +
                                                    "</div>"},
      {"<span>" + std::string(76, 'x') + block, "<span>" + std::string(76, 'x') + block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(built_in(c.input), c.output);
    EXPECT_EQ(built_in(c.output), c.output);
  }
}

TEST(FormatPasses, AttributeValuesAndExpressions) {
  check_all({
      {"<div>{{ total+1 }}</div>", "<div>{{ total + 1 }}</div>"},
      {"<div>{{a}}</div>", "<div>{{ a }}</div>"},
      {"<c-for each=\"item  in   items\"><li>{{item}}</li></c-for>",
       "<c-for each=\"item in items\"><li>{{ item }}</li></c-for>"},
      {"<ul><li c-for=\"x  in  y\">z</li></ul>", "<ul><li c-for=\"x in y\">z</li></ul>"},
      {"<c-x><c-fill name=\"x\" data=\"{ title,body as content, **rest }\">{{ title }}</c-fill></c-x>",
       "<c-x><c-fill name=\"x\" data=\"{title, body as content, **rest}\">{{ title }}</c-fill></c-x>"},
      {"<c-x><c-fill name=\"x\" data=\" props \">a</c-fill></c-x>",
       "<c-x><c-fill name=\"x\" data=\"props\">a</c-fill></c-x>"},
      // An unquoted value that would need a space stays as written.
      {"<div c-if=a+b>x</div>", "<div c-if=a+b>x</div>"},
      {"<div c-if=\"a+b\">x</div>", "<div c-if=\"a + b\">x</div>"},
      {"<div #c-key=\"item.id+1\">x</div>", "<div #c-key=\"item.id + 1\">x</div>"},
      {"<div title=\"a+b\">x</div>", "<div title=\"a+b\">x</div>"},
      // A tag written over lines keeps the block form, at its parent's indent
      // when it opens the parent's body.
      {"<div>\n  <p>{{\nx\n}}</p>\n</div>", "<div>\n  <p>{{\n    x\n  }}</p>\n</div>"},
  });
  // A binding too long for its line goes one item per line, and its tag with it.
  const std::string a(40, 'a'), b(40, 'b');
  check_all({
      {"<c-x><c-fill name=\"x\" data=\"{ " + a + ", " + b + " as c, **rest }\">z</c-fill></c-x>",
       "<c-x><c-fill\n       name=\"x\"\n       data=\"{\n         " + a + ",\n         " + b +
           " as c,\n         **rest,\n       }\"\n     >z</c-fill></c-x>"},
  });
}

// A static attribute is never rewritten, whatever its spelling resembles;
// a slash-ending unquoted value keeps its space before the delimiter.
TEST(FormatPasses, MendedFaults) {
  check_all({
      {"<li C-FOR=\"x  in  y\">z</li>", "<li C-FOR=\"x  in  y\">z</li>"},
      {"<img src=a.png />", "<img src=a.png />"},
      {"<img  src=a.png/ >", "<img src=a.png/ >"},
      {"<img src=\"a.png\" />", "<img src=\"a.png\"/>"},
      {"<a href=foo/ >x</a>", "<a href=foo/ >x</a>"},
  });
}

TEST(FormatPasses, SuppressionKeepsBytesAndRefusesMisuse) {
  check_all({
      {"<p>x</p>\n{# fmt: off #}\n<div   a = \"1\"><p>y</p>   </div>\n{{ a+b }}",
       "<p>x</p>\n{# fmt: off #}\n<div   a = \"1\"><p>y</p>   </div>\n{{ a+b }}"},
      {"<div>{# fmt: skip #}<p   a = \"1\">x</p><p   b = \"2\">y</p></div>",
       "<div>\n  {# fmt: skip #}<p   a = \"1\">x</p>\n  <p b=\"2\">y</p>\n</div>"},
      {"<p {# fmt: skip #} a = \"1\"  b = \"2\">x</p>", "<p {# fmt: skip #} a = \"1\" b=\"2\">x</p>"},
      {"{# fmt: off #}<div  a = \"1\"><p>{# fmt: on #}{{ a+b }}</p></div  >",
       "{# fmt: off #}<div  a = \"1\"><p>{# fmt: on #}{{ a + b }}</p></div  >"},
      // Not a directive without the space; the comment stands between two blocks.
      {"<p>{{ x }}</p>{# fmt:off #}<p   a=1>x</p>", "<p>{{ x }}</p>\n{# fmt:off #}\n<p a=1>x</p>"},
      {"<!-- fmt: off --><p   a=1>x</p>", "<!-- fmt: off --><p a=1>x</p>"},
  });
  struct Refusal {
    const char* input;
    const char* message;
  } refusals[] = {
      {"{# fmt: on #}", "'fmt: on' has no matching or inherited 'fmt: off' in this formatter scope"},
      {"{# fmt: off #}{# fmt: off #}", "nested 'fmt: off' directives are not allowed in an inherited disabled scope"},
      {"{# fmt: skip #} {# x #}", "'fmt: skip' must be followed by a node, expression, or rendered text"},
      {"<div a=\"1\" {# fmt: skip #}></div>", "'fmt: skip' inside a start tag must be followed by an attribute"},
      {"<div></div {# fmt: skip #}>", "'fmt: skip' inside an end tag has no formatting target"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.input);
    auto result = run_format_passes(r.input);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, FormatterErrorKind::Suppression);
    EXPECT_EQ(result.error().message, r.message);
    ASSERT_TRUE(result.error().range.has_value());
  }
  auto on = run_format_passes("<p></p>{# fmt: on #}");
  ASSERT_FALSE(on.ok());
  EXPECT_EQ(on.error().range, (ByteRange{7, 20}));
}

TEST(FormatPasses, ParseFailureOfTheSourceIsASyntaxError) {
  auto result = run_format_passes("<div>{{ a + }}</div>");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, FormatterErrorKind::Syntax);
  EXPECT_TRUE(result.error().diagnostic.has_value());
}

TEST(FormatPasses, PassesStopAtTheirBoundAndTheirSizeCap) {
  // One start tag and one expression: bound = 1 + 1 + 2.
  const testing::GrowingBridge slow(2);
  auto one = run_format_passes("<p>{{ x }}</p>", slow);
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.error().kind, FormatterErrorKind::Invariant);
  EXPECT_EQ(one.error().message, "formatter did not converge after 4 passes");
  EXPECT_EQ(slow.calls, 5u);  // the first plan and one after each pass
  // Many expressions: never more than 64 passes.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "{{ x }}";
  const testing::GrowingBridge capped(2);
  auto by_count = run_format_passes(many, capped);
  ASSERT_FALSE(by_count.ok());
  EXPECT_EQ(by_count.error().message, "formatter did not converge after 64 passes");
  EXPECT_EQ(capped.calls, 6500u);
  // A pass that would grow the text past its size cap stops the run before
  // it is applied, and says so.
  const std::string six = "{{ a }}{{ b }}{{ c }}{{ d }}{{ e }}{{ f }}";
  const std::string size_limit = "formatted text would grow past the formatter's size limit of " +
                                 std::to_string(pass_size_cap(six.size())) + " bytes";
  const testing::GrowingBridge fast(200000);
  auto by_size = run_format_passes(six, fast);
  ASSERT_FALSE(by_size.ok());
  EXPECT_EQ(by_size.error().message, size_limit);
  EXPECT_EQ(fast.calls, 30u);
  // A plan that adds more than that stops while it is made, before the
  // rest of the document is formatted.
  const testing::GrowingBridge huge(2600000);
  auto by_plan = run_format_passes(six, huge);
  ASSERT_FALSE(by_plan.ok());
  EXPECT_EQ(by_plan.error().message, size_limit);
  EXPECT_EQ(huge.calls, 2u);
}

// Through the built-in bridge: tags and attribute values keep only what the
// Python formatter gives back for them.
TEST(FormatPasses, BuiltinBridge) {
  auto result = run_format_passes("<div>{{x}}<p {# c #} c-if=\" a \">y</p></div>");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value().text, "<div>{{ x }}<p {# c #} c-if=\"a\">y</p></div>");
  auto skipped = run_format_passes("<div>{{ f( a ) # fmt: skip\n}}</div>");
  ASSERT_TRUE(skipped.ok()) << skipped.error().message;
  EXPECT_EQ(skipped.value().text, "<div>{{ f( a ) # fmt: skip\n}}</div>");
}

TEST(FormatPasses, BuiltinBridgeFindsSuppressionCommentsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"x  # fmt: skip", true},
      {"f(a,  # fmt: skip\n b)", true},
      {"x", false},
      {"'# fmt: skip'", false},
      {"x  # a note", false},
      {"f(a +  # fmt: skip", false},
      {"{'#': 1}  # fmt: skip", true},
      {"", false},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(builtin_python_bridge().expression_has_suppression_comment(text), expected) << text;
}

TEST(FormatPasses, UnchangedTemplateComesBackAsItIs) {
  const std::string text = "<p>a</p>\n<span> b </span>\n";
  auto result = run_format_passes(text);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().text, text);
}

// The plan of the caller's text is what verification compares the output
// plan with: kept apart once a pass changed the text, else the final plan.
TEST(FormatPasses, PlanOfTheCallersTextSurvivesTheRun) {
  auto changed = run_format_passes("<div><pre> x </pre><p>a</p></div>");
  ASSERT_TRUE(changed.ok()) << changed.error().message;
  ASSERT_NE(changed.value().final_tree, nullptr);
  EXPECT_EQ(changed.value().first_plan.verbatim_bodies, std::vector<std::string>{" x "});
  // The break after `<div>`: an empty gap in the caller's text, a newline
  // and indentation in the final one.
  ASSERT_FALSE(changed.value().first_plan.line_breaks.empty());
  ASSERT_FALSE(changed.value().final_plan.line_breaks.empty());
  EXPECT_EQ(changed.value().first_plan.line_breaks.front().end, 5u);
  EXPECT_EQ(changed.value().final_plan.line_breaks.front().end, 8u);

  auto unchanged = run_format_passes("<pre> x </pre>\n");
  ASSERT_TRUE(unchanged.ok()) << unchanged.error().message;
  EXPECT_EQ(unchanged.value().final_tree, nullptr);
  EXPECT_EQ(unchanged.value().final_plan.verbatim_bodies, std::vector<std::string>{" x "});
}

// A run keeps of the caller's plan what it is asked to, whether it takes
// walks or not, and comes to the same text whatever it keeps.
TEST(FormatPasses, RunKeepsWhatItIsAskedOfTheCallersPlan) {
  const std::string source = "<div><pre> x </pre><!-- c --><p>a</p></div>";
  const auto provider = pass_text_provider();
  auto parsed = template_parser::parse_template_with(source, provider);
  ASSERT_TRUE(parsed.ok());
  std::vector<std::string> texts;
  for (const auto& [kept, walks] : {std::pair{FirstPlanKept::Whole, Walks::Replayed},
                                    {FirstPlanKept::Compared, Walks::Replayed},
                                    {FirstPlanKept::None, Walks::Replayed},
                                    {FirstPlanKept::Whole, Walks::Fresh},
                                    {FirstPlanKept::Compared, Walks::Fresh},
                                    {FirstPlanKept::None, Walks::Fresh}}) {
    SCOPED_TRACE(static_cast<int>(kept) * 2 + static_cast<int>(walks));
    FormatRun run(builtin_python_bridge(), kept, walks);
    ASSERT_FALSE(run.begin(source, parsed.value()));
    while (!run.done()) ASSERT_FALSE(run.step(pass_text_parser(provider)));
    const StructuralPlan& first = run.result().first_plan;
    const bool compared = kept != FirstPlanKept::None;
    EXPECT_EQ(first.verbatim_bodies.size(), compared ? 1u : 0u);
    EXPECT_EQ(first.comment_inventory.size(), compared ? 1u : 0u);
    EXPECT_EQ(!first.line_breaks.empty(), kept == FirstPlanKept::Whole);
    EXPECT_EQ(!first.tag_layouts.empty(), kept == FirstPlanKept::Whole);
    texts.push_back(run.result().text);
  }
  for (const std::string& text : texts) EXPECT_EQ(text, texts[0]);
}

// A run that walks every item afresh in every plan (keeping no trail) comes
// to the text of one that takes the walks the last pass left alone.
TEST(FormatPasses, RunWalkingAfreshComesToTheTextOfOneTakingWalks) {
  std::string page;  // one line of sections: later passes take most walks
  for (int i = 0; i < 40; ++i)
    page += "<section id=\"s" + std::to_string(i) +
            "\"><ul><li c-for=\"item in items if item.visible\" class=\"item\"><a href=\"{{ item.url }}\">"
            "{{ item.name | default('untitled') }}</a></li></ul><c-card title=\"Card\"><c-fill name=\"header\">"
            "<h3>{{ heading }}</h3></c-fill></c-card><!-- c --><p>{{ counts[1] * 2 + 1 }} items.</p></section>";
  const std::string sources[] = {
      page + "\n",
      "<div><pre> x </pre><!-- c --><p>a</p></div>",
      "<div>{# fmt: off #}<p   a = 'b'>x</p>{# fmt: on #}<ul><li>{{a+b}}</li></ul></div>\n",
      "<div><script>let a=1;</script><p c-if=\"x\" class=\"a\" >{{ f(x,y) }}</p></div>",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(0, 60));
    const auto provider = pass_text_provider();
    auto parsed = template_parser::parse_template_with(source, provider);
    ASSERT_TRUE(parsed.ok());
    std::string texts[2];
    for (const Walks walks : {Walks::Replayed, Walks::Fresh}) {
      FormatRun run(builtin_python_bridge(), FirstPlanKept::None, walks);
      ASSERT_FALSE(run.begin(source, parsed.value()));
      while (!run.done()) ASSERT_FALSE(run.step(pass_text_parser(provider)));
      texts[static_cast<int>(walks)] = run.result().text;
    }
    EXPECT_NE(texts[0], source);
    EXPECT_EQ(texts[1], texts[0]);
  }
}

}  // namespace
}  // namespace velto::template_formatter
