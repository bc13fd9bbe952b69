// The memory one run's passes share: a plan made with it is the plan made
// without it, whether the memo is fresh, already holds the answers, or is
// full; nested trees outlive the text they were read from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "printing_bridge.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/layout_engine.h"
#include "template_formatter/plan_memo.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

// What a plan asks the pass to change, in a comparable form.
using Edits = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>>;

// Plans the text and flattens the plan into a list that can be compared with ==. A null memo means
// planning without one. Order counts: two plans are equal only if they make the same edits in the
// same sequence.
Edits planned(const std::string& text, PlanMemo* memo, const PythonBridge& python = builtin_python_bridge()) {
  auto tree = template_parser::parse_template(text);
  EXPECT_TRUE(tree.ok()) << text;
  auto plan = plan_structural_edits(text, tree.value(), python, memo);
  // A fatal assertion cannot be used here, because gtest allows those only in functions that
  // return void.
  EXPECT_TRUE(plan.ok()) << text << ": " << (plan.ok() ? "" : plan.error().message);
  Edits out;
  // The replacement text is stored as an owned string, so the list stays usable after the tree and
  // the plan are gone.
  for (const auto& r : plan.value().expression_rewrites) out.emplace_back(r.start, r.end, plan.value().text_of(r));
  // A line break is written as its indent in spaces and a tag layout as the number in digits: an
  // indent of 4 gives four spaces here and "4" below.
  for (const auto& b : plan.value().line_breaks) out.emplace_back(b.start, b.end, std::string(b.indent, ' '));
  for (const auto& t : plan.value().tag_layouts) out.emplace_back(t.tag_start, t.tag_end, std::to_string(t.indent));
  // Where each comment was placed.
  const auto at = [](const std::optional<Span>& s) {
    return s ? std::to_string(s->start) + "-" + std::to_string(s->end) : std::string("none");
  };
  for (const auto& [key, entry] : plan.value().comment_inventory)
    out.emplace_back(key.start, key.end,
                     entry.content + " " + (entry.association ? std::to_string(int(*entry.association)) : "none") +
                         " " + at(entry.container) + " " + at(entry.owner));
  return out;
}

// The seventh template holds the same header value twice, so even a fresh memo meets a repeat
// within one plan. The last is a single string split over two lines, with a CRLF break and a long
// clause.
const char* const kTemplates[] = {
    "<ul><li c-for=\"x  in  rows\">{{x}}</li></ul>",
    "<c-for each=\"item  in   items\"><li>{{item}}</li></c-for>",
    "<c-list><c-fill name=\"row\" data=\"{ item as b,  c,**rest }\"><p>{{ b+c }}</p></c-fill></c-list>",
    "<div c-if=\"a  and  b\" #c-key=\"x . id\"><span c-title='f( x )'>t</span></div>",
    "<p C-FOR=\"x  in  y\"></p>",
    "<c-card c-header=\"<> <b>{{ a+b }}</b><p c-if='x  or  y'>p</p> </>\"></c-card>",
    "<c-card c-header=\"<b>{{a}}</b>\"></c-card><c-card c-header=\"<b>{{a}}</b>\"></c-card>",
    "<div>\r\n<p c-for=\"x in very_long_name_of_a_collection_of_things_that_goes_on_and_on_and_on_for_ever\">"
    "</p></div>",
};

TEST(PlanMemo, PlansTheSameFreshRememberedOrFull) {
  for (const char* text : kTemplates) {
    const Edits bare = planned(text, nullptr);
    PlanMemo memo;
    EXPECT_EQ(planned(text, &memo), bare) << text;
    EXPECT_EQ(planned(text, &memo), bare) << text;  // every answer remembered
    // A budget of zero leaves no room to keep answers, so planning has to work without storing
    // them. The second call checks that the failed attempts of the first left nothing behind that
    // changes the plan.
    PlanMemo full(0);
    EXPECT_EQ(planned(text, &full), bare) << text;
    EXPECT_EQ(planned(text, &full), bare) << text;
  }
}

TEST(PlanMemo, SameValueAtAnotherIndentIsPlannedAgain) {
  // The same `c-for` value fits on its line at the top, not thirty columns in.
  const std::string clause = "x  in  collect(first_argument_name, second_argument_name, third_argument_name_)";
  const std::string p = "<p c-for=\"" + clause + "\"></p>";
  // The first copy starts at column 0 and the second at column 30 of the next line. By the time
  // the second is planned the memo has already met the same value at the top, so an answer kept
  // without regard to its indent would give the second copy the one-line form.
  const std::string text = p + "\n" + std::string(30, ' ') + p;
  PlanMemo memo;
  const Edits bare = planned(text, nullptr);
  EXPECT_EQ(planned(text, &memo), bare);
  std::vector<std::string> values;
  for (const auto& [start, end, replacement] : bare)
    if (replacement.find("collect") != std::string::npos) values.push_back(replacement);
  // Checked before indexing: one rewritten value is expected from each copy, the top one first.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].find('\n'), std::string::npos);
  EXPECT_NE(values[1].find('\n'), std::string::npos);
}

// Declared ahead so that the test reads before the long helper it calls.
void plans_as_without_the_memo_anywhere(const std::string& e);

// One element met in many places by runs that share one memo: each plan is
// the plan made without it, down to where it places the element's comments.
TEST(PlanMemo, SharedMemoPlansAnElementAsWithoutItAnywhere) {
  for (const std::string e : {
           "<section class=\"card\"><h2>{{ title }}</h2><ul><li c-for=\"x  in  items\">{{ x.name.upper( ) }}</li>"
           "</ul><p>Long enough text for the element to be kept, with "
           "{{ price*quantity+shipping_cost_of_the_whole_order }} inside it.</p>"
           "<c-card c-header=\"<> <b>{{ a+b }}</b> </>\"></c-card><script>var a = 1;</script></section>",
           "<section {# on the tag #} class=\"card\" {# after class #}>{# first #}<h2>{{ title # why\n}}</h2>"
           "<!-- markup --><ul>\n  {# own line #}\n  <li c-for=\"x  in  items\">{{ x.name.upper( ) }}</li></ul>"
           "<c-card c-header=\"<> <b>{{ a+b }}</b> {# nested #} </>\"></c-card>{# last #}</section {# end #}>",
       }) {
    // Failures are reported from inside the helper, so the trace is what tells which of the two
    // elements was being planned.
    SCOPED_TRACE(e);
    plans_as_without_the_memo_anywhere(e);
  }
}

void plans_as_without_the_memo_anywhere(const std::string& e) {
  const std::string crlf_e = [&] {
    std::string out = e;
    // Both elements contain a "<ul>"; one without it would make insert throw, as the position
    // found would lie past the end.
    out.insert(out.find("<ul>"), "\r\n");
    return out;
  }();
  // These put the element at different columns and depths, next to inline text, beside suppression
  // comments, in both branches of a condition and inside "<pre>". Some hold it twice, so one copy
  // can be answered from the other within a single plan. The last starts it after 121 characters
  // on the same line.
  const std::string documents[] = {
      e,
      e + e,
      "<div>" + e + "</div>",
      "<div><div>" + e + "</div></div>",
      "<p>Some text " + e + " and more text after it on the line</p>",
      "<span>" + e + "</span> tail",
      "{# fmt: skip #}\n" + e + "\n" + e,
      "{# fmt: off #}" + e + "{# fmt: on #}" + e,
      "<c-if cond=\"visible\">" + e + "</c-if><c-else>" + e + "</c-else>",
      "<pre>" + e + "</pre>" + e,
      "<p>\r\n" + crlf_e + "</p>",
      std::string(120, 'w') + " " + e,
  };
  // One memo serves all twelve documents. In the first round each document meets what the earlier
  // ones left behind; in the second the memo has already seen every document, itself included. An
  // answer that depends on its surroundings but is kept without them would differ from the plan
  // made with no memo.
  PlanMemo memo;
  for (int round = 0; round < 2; ++round)
    for (const std::string& text : documents) EXPECT_EQ(planned(text, &memo), planned(text, nullptr)) << text;
}

// A run whose later passes replayed elements ends on the plan a fresh
// planning of its final text gives.
TEST(PlanMemo, RunEndsOnAFullPlanOfItsFinalText) {
  // The 300 letters form one word with no space to break at, and the section is used twice in the
  // text below.
  const std::string e = "<section><p>" + std::string(300, 'w') + "</p><p>{{ compute(a, b) }}</p></section>";
  const std::string text = std::string(50, 'x') + " <b>{{ f(x) }}</b><div>" + e + e + "</div>\n";
  auto run = run_format_passes(text);
  ASSERT_TRUE(run.ok()) << run.error().message;
  const std::string& out = run.value().text;
  // The text must have changed, otherwise no later pass would have had edited text to plan and the
  // comparison would prove little.
  ASSERT_NE(out, text);
  auto tree = template_parser::parse_template(out);
  ASSERT_TRUE(tree.ok());
  // Planned with no memo, so this result owes nothing to what the run remembered.
  auto fresh = plan_structural_edits(out, tree.value());
  ASSERT_TRUE(fresh.ok());
  const StructuralPlan& final_plan = run.value().final_plan;
  ASSERT_EQ(final_plan.tag_layouts.size(), fresh.value().tag_layouts.size());
  // Equal sizes are required before the loop, which uses one index for both lists.
  ASSERT_EQ(final_plan.expression_rewrites.size(), fresh.value().expression_rewrites.size());
  for (std::size_t i = 0; i < final_plan.expression_rewrites.size(); ++i) {
    EXPECT_EQ(final_plan.expression_rewrites[i].start, fresh.value().expression_rewrites[i].start);
    // Each plan turns its own rewrite into text, so the replacements are compared by content.
    EXPECT_EQ(final_plan.text_of(final_plan.expression_rewrites[i]),
              fresh.value().text_of(fresh.value().expression_rewrites[i]));
  }
  EXPECT_EQ(final_plan.verbatim_bodies, fresh.value().verbatim_bodies);
}

// The checks a replayed element skipped, run on the final text: each record
// under the node, at any depth, must hold its text; the first that does not
// is named with its document span.
TEST(PlanMemo, ReplayedNodesHaveTheirSpansChecked) {
  const std::string text = "<div a=\"1\"><p>{{ x }}</p>t<br></div>";
  auto tree = template_parser::parse_template(text);
  ASSERT_TRUE(tree.ok());
  // The node belongs to the tree, which has to stay alive while the pointer is used in every case
  // below.
  const template_parser::Node* div = tree.value().elements[0].node();
  ASSERT_NE(div, nullptr);
  // The unchanged text is checked first, so an error in the cases below can come only from the
  // replaced characters.
  EXPECT_FALSE(check_replayed_spans(TextIndex(text), {div}).has_value());
  struct Case {
    std::string from, to, message;
  } cases[] = {
      {"<div", "<dov", "start tag span does not match its source content"},
      {"\"1\"", "\"2\"", "start tag span does not match its source content"},
      {"<p>", "<q>", "start tag span does not match its source content"},
      {"{{ x }}", "{{ y }}", "expression span does not match its source content"},
      {">t<", ">u<", "text span does not match its source content"},
      {"<br>", "<bx>", "start tag span does not match its source content"},
      {"</div>", "</dix>", "end tag span does not match its source content"},
  };
  for (const Case& c : cases) {
    std::string changed = text;
    const std::size_t at = changed.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    changed.replace(at, c.from.size(), c.to);
    // Finds the first changed byte, which the reported span must cover with its start included and
    // its end not. For "<dov" it is index 2, so the span must start at 2 or before and end after
    // 2.
    std::size_t differs = 0;
    while (text[differs] == changed[differs]) ++differs;
    // The node still carries the positions of the original text while the index is built over the
    // changed one, which is what makes the spans disagree.
    auto error = check_replayed_spans(TextIndex(changed), {div});
    ASSERT_TRUE(error.has_value()) << c.to;
    EXPECT_EQ(error->kind, FormatterErrorKind::SourceInvariant);
    EXPECT_EQ(error->message, c.message) << c.to;
    ASSERT_TRUE(error->range.has_value());
    EXPECT_LE(error->range->first, differs) << c.to;
    EXPECT_GT(error->range->second, differs) << c.to;
  }
}

TEST(PlanMemo, NestedTreeOutlivesItsText) {
  PlanMemo memo;
  auto text = std::make_unique<std::string>("<p>{{ a }}</p><b c-x='y'>z</b>");
  const template_parser::Template* kept = memo.keep_nested_template(*text);
  ASSERT_NE(kept, nullptr);
  // Copied before the original is freed, so that the lookup below uses equal text at another
  // address and can succeed only by content.
  const std::string copy = *text;
  // Frees the text that was parsed. The attribute key is read further down, so the kept tree must
  // not point into this buffer.
  text.reset();
  // The lookup has to return the very tree that was kept, not a second parse of the same text.
  EXPECT_EQ(memo.nested_template(copy), kept);
  ASSERT_EQ(kept->elements.size(), 2u);
  const auto* node = kept->elements[1].node();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(std::string(node->start_tag().attrs[0].key.content), "c-x");
  EXPECT_EQ(memo.keep_nested_template("<p>"), nullptr);  // does not parse: not kept
  EXPECT_EQ(memo.nested_template("<p>"), nullptr);
  // The text is thirty characters long, more than the whole budget of 16, so keeping it is refused
  // with null although it parses.
  PlanMemo full(16);
  EXPECT_EQ(full.keep_nested_template(copy), nullptr);
}

// A bridge whose answers are not pure is asked every time, memo or not.
class CountingBridge : public testing::PrintingBridge {
 public:
  // Counts each question and passes it on unchanged. Purity is not overridden here, and the test
  // below relies on the inherited answer being that this bridge is not pure.
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                     std::string_view newline) const override {
    ++calls;
    return testing::PrintingBridge::format_python_expression(text, width, newline);
  }
  mutable std::size_t calls = 0;
};

TEST(PlanMemo, ValuesOfAnImpureBridgeAreNotKept) {
  const std::string text = "<p c-title=\"f( x )\"></p>";
  const CountingBridge bridge;
  PlanMemo memo;
  // The returned edits are dropped, since only the number of calls matters here.
  planned(text, &memo, bridge);
  planned(text, &memo, bridge);
  // The one attribute value is asked for once in each plan. A value kept by the memo after the
  // first plan would leave the count at 1.
  EXPECT_EQ(bridge.calls, 2u);
}

}  // namespace
}  // namespace velto::template_formatter
