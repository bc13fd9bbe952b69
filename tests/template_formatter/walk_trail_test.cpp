// A plan that follows the last plan of its run through the edits between
// them takes the walks of whatever those edits left alone; whatever the
// edits were, it is the plan a fresh walk of the new text makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "template_formatter/format_passes.h"
#include "template_formatter/plan_memo.h"
#include "template_formatter/replay_self_check.h"
#include "template_formatter/source_edits.h"
#include "template_formatter/walk_trail.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

TEST(EditShift, MapsUntouchedBytesBackAndRefusesWrittenOnes) {
  // "abcdefghij": "cd" becomes "XYZ", "g" goes, "!" is inserted before "j".
  const std::vector<SourceEdit> edits = {{"XYZ", 2, 4}, {"", 6, 7}, {"!", 9, 9}};
  ASSERT_EQ(apply_source_edits("abcdefghij", edits), "abXYZefhi!j");
  const EditShift shift(edits);
  struct Case {
    std::uint64_t start, end;
    std::optional<std::uint64_t> origin;
  } cases[] = {
      {0, 2, 0},              // "ab", before every edit
      {0, 3, std::nullopt},   // reaches into "XYZ"
      {4, 5, std::nullopt},   // inside "XYZ"
      {5, 7, 4},              // "ef", right after the replacement
      {5, 8, std::nullopt},   // "efh": the deleted "g" was between
      {7, 9, 7},              // "hi", right after the deletion
      {9, 10, std::nullopt},  // the inserted "!"
      {10, 11, 9},            // "j", after the insertion
  };
  for (const Case& c : cases) EXPECT_EQ(shift.origin(c.start, c.end), c.origin) << c.start << ".." << c.end;
  EXPECT_EQ(EditShift().origin(3, 5), 3u);
}

struct Followed {
  std::string difference;
  std::size_t replays = 0;
};

// Plans `before`, applies `edits`, plans the result following the first
// plan, and compares with a plan made from scratch.
Followed follow_edits(const std::string& before, const std::vector<SourceEdit>& edits) {
  PlanMemo memo;
  auto first_tree = template_parser::parse_template(before);
  if (!first_tree.ok()) return {"the text before does not parse"};
  auto first = plan_structural_edits(before, first_tree.value(), builtin_python_bridge(), &memo);
  if (!first.ok()) return {"the text before does not plan: " + first.error().message};
  const std::string after = apply_source_edits(before, edits);
  auto tree = template_parser::parse_template(after);
  if (!tree.ok()) return {};  // nothing to plan
  memo.reset_replays();
  memo.trail().follow(first.value(), edits);
  auto followed = plan_structural_edits(after, tree.value(), builtin_python_bridge(), &memo);
  auto fresh = plan_structural_edits(after, tree.value(), builtin_python_bridge(), nullptr);
  if (followed.ok() != fresh.ok()) return {"one plan failed, the other did not"};
  if (!fresh.ok()) {
    if (followed.error().message != fresh.error().message) return {"the plans failed differently"};
    return {};
  }
  return {plan_difference(followed.value(), fresh.value()), memo.replays()};
}

const std::string kPage =
    "<div class=\"page\">\n"
    "<section {# tag note #} id=\"a\"><h2>{{ title }}</h2>{# about the list #}\n"
    "<ul><li c-for=\"x  in  items\">{{ x.name.upper( ) }}</li></ul></section>\n"
    "<section><p>Some text with {{ price*quantity }} in it</p><br><p>{{ f(a,b) }}</p></section>\n"
    "<c-card c-header=\"<> <b>{{ a+b }}</b> {# nested #} </>\"><c-fill name=\"x\">{{ y }}</c-fill></c-card>\n"
    "{# fmt: off #}<pre>  kept   as is  </pre><p   class='z'>{{ q+1 }}</p>{# fmt: on #}\n"
    "{# fmt: skip #}\n<p   a='1'>{{ skipped+1 }}</p>\n"
    "<section><p>{{ a+b }}</p>{# fmt: skip #}\n<p   a='1'>{{ skipped+1 }}</p>\n"
    "{# fmt: off #}<p   b='2'>{{ off+1 }}</p></section>\n"
    "<script>var a = 1;</script><style>p { color: red }</style>\n"
    "<section><c-if cond=\"a\"><p>{{ a }}</p></c-if><c-else><p>{{ b }}</p></c-else></section>\n"
    "</div>\n";

// Edits of every kind at chosen places: inside an element, beside it
// (moving its column or the width after it), adding a comment or a
// directive, changing the newline.
TEST(WalkTrail, FollowedPlanIsTheWalkedPlanWhateverTheEdits) {
  const auto at = [](const std::string& needle, std::uint64_t extra = 0) {
    const auto found = kPage.find(needle);
    EXPECT_NE(found, std::string::npos) << needle;
    return found + extra;
  };
  struct Case {
    const char* what;
    std::vector<SourceEdit> edits;
  } cases[] = {
      {"text inside the first section", {{"more ", at("{{ title"), at("{{ title")}}},
      {"an indent before the second section", {{"  ", at("<section><p>"), at("<section><p>")}}},
      {"a long tail after a paragraph", {{std::string(90, 't'), at("<br>"), at("<br>")}}},
      {"a comment inside a list", {{"{# new #}", at("</ul>"), at("</ul>")}}},
      {"a skip directive before a section", {{"{# fmt: skip #}\n", at("<section><c-if"), at("<section><c-if")}}},
      {"the first newline as CRLF", {{"\r\n", at("\n"), at("\n", 1)}}},
      {"a deleted break between sections", {{"", at("</section>\n", 10), at("</section>\n", 11)}}},
      {"two edits far apart", {{" ", at("<h2>"), at("<h2>")}, {"\n", at("<script>"), at("<script>")}}},
      {"the end of a disabled region moved", {{"", at("{# fmt: on #}"), at("{# fmt: on #}", 13)}}},
  };
  for (const Case& c : cases) {
    const Followed f = follow_edits(kPage, c.edits);
    EXPECT_EQ(f.difference, "") << c.what;
  }
  // With no edit at all, every walk is taken: no element is walked again.
  const Followed same = follow_edits(kPage, {});
  EXPECT_EQ(same.difference, "");
  EXPECT_GE(same.replays, 1u);
}

// A walk is taken only with the inputs it was made with, however large:
// one whose column does not fit a trail entry is never taken.
TEST(WalkTrail, AWalkIsTakenOnlyWithItsOwnInputs) {
  struct Case {
    std::size_t walked_at, asked_at;
    std::uint16_t walked_flags, asked_flags;
    bool taken;
  } cases[] = {
      {5, 5, 0, 0, true},         {5, 6, 0, 0, false},     {(std::size_t{1} << 32) + 5, 5, 0, 0, false},
      {5, 5, 0x100, 0x100, true}, {5, 5, 0x100, 0, false}, {5, 5, 0, 0x100, false},
  };
  for (const Case& c : cases) {
    WalkTrail trail;
    StructuralPlan plan;
    const Span span{0, 4};
    trail.begin_plan();
    const std::size_t slot = trail.open(span, WalkInputs{c.walked_at, 0, 0, c.walked_flags}, {}, true, plan, 0);
    trail.close(slot, plan, 0);
    trail.end_plan(plan);
    trail.follow(plan, {});
    trail.begin_plan();
    EXPECT_EQ(trail.taken(span, WalkInputs{c.asked_at, 0, 0, c.asked_flags}) != nullptr, c.taken)
        << c.walked_at << " " << c.walked_flags << " " << c.asked_flags;
  }
}

// Expressions and attribute values broken over lines carry the document's
// newline: when an edit changes which newline comes first, the walks that
// baked the old one in are not taken.
TEST(WalkTrail, FollowedPlanIsTheWalkedPlanWhenTheFirstNewlineChanges) {
  std::string terms = "term_00";
  for (int i = 1; i < 12; ++i) terms += " + term_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
  const std::string binding = "{ " + std::string(40, 'a') + ", " + std::string(40, 'b') + " as c, **rest }";
  const std::pair<const char*, std::string> newlines[] = {{"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}};
  for (const auto& [first_name, first] : newlines)
    for (const auto& [then_name, then] : newlines) {
      if (first == then) continue;
      const std::string page = "<p c-if=\"a" + first + "and b\">y</p>" + then + "<div><p>{{ " + terms + " }}</p>" +
                               then + "<c-x><c-fill name=\"x\" data=\"" + binding + "\">z</c-fill></c-x></div>" + then;
      const std::uint64_t at = page.find(first);
      const Followed f = follow_edits(page, {{" ", at, at + first.size()}});
      EXPECT_EQ(f.difference, "") << first_name << " first, then " << then_name;
    }
}

// A walk depends on where its element stands only through the columns it
// reads on the element's first line (and, for a body its layout leaves as
// written, through how far its lines move with the element), and on what
// follows the element only through the widths it reads on its last line: an
// element moved along its line, or given a new tail, is taken unless its walk
// read that.
TEST(WalkTrail, AnElementMovedOrGivenANewTailIsTakenUnlessItsWalkReadIt) {
  std::string sum = "term_00";
  for (int i = 1; i < 12; ++i) sum += " + term_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
  struct Case {
    const char* what;
    std::string page;
    std::string before;  // the text is inserted before the first of these
    std::string inserted;
    bool taken;
  } cases[] = {
      {"block children on lines of their own, element moved", "<div>\n<section>\n<p>x</p>\n</section>\n</div>\n",
       "<section>", "        ", true},
      {"text on lines of its own, element moved", "<div>\n<section>\ntext\n</section>\n</div>\n", "<section>",
       "        ", false},
      {"an expression after text on the first line, element moved",
       "<div>\n<section>text {{ " + sum + " }}\n</section>\n</div>\n", "<section>", "        ", false},
      {"an expression on a later line, element moved", "<div>\n<p>\ntext {{ " + sum + " }}</p>\n</div>\n", "<p>",
       "        ", false},
      {"a one-line body, element moved", "<div>\n<p>text {{ " + sum + " }}</p>\n<p>x</p>\n</div>\n", "<p>x", "        ",
       true},
      {"an expression ending the last line, tail lengthened", "<div>\n<p>\ntext {{ " + sum + " }}</p> after\n</div>\n",
       " after", " and more text after that", false},
      {"no expression on the last line, tail lengthened", "<div>\n<p>\n{{ " + sum + " }}\ntext</p> after\n</div>\n",
       " after", " and more text after that", true},
  };
  for (const Case& c : cases) {
    const std::uint64_t at = c.page.find(c.before);
    ASSERT_NE(at, std::string::npos) << c.what;
    const Followed f = follow_edits(c.page, {{c.inserted, at, at}});
    EXPECT_EQ(f.difference, "") << c.what;
    EXPECT_EQ(f.replays > 0, c.taken) << c.what;
  }
}

// A run holds the last plan and its trail through the next plan only when
// the pass left enough items alone for their walks to be taken: not when it
// broke a one-line page into lines, which moves every item along its line.
TEST(WalkTrail, IsFollowedOnlyWhereThePassLeftItemsAlone) {
  const std::string one_line = "<div><p>{{ a+1 }}</p><p>{{ b+2 }}</p><p>{{ c+3 }}</p></div>";
  const std::string lines = "<div>\n<p>{{ a+1 }}</p>\n<p>{{ b+2 }}</p>\n<p>{{ c+3 }}</p>\n</div>\n";
  const auto before_each = [](const std::string& text, const std::string& needle, const std::string& inserted) {
    std::vector<SourceEdit> edits;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      edits.push_back({inserted, at, at});
    return edits;
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<SourceEdit> edits;
    bool followed;
  } cases[] = {
      {"a one-line page broken into lines", one_line, before_each(one_line, "<", "\n  "), false},
      {"the last line of a page of lines indented",
       lines,
       {{"  ", lines.rfind("</div>"), lines.rfind("</div>")}},
       true},
      {"a page of lines left as it is", lines, {}, true},
  };
  for (const Case& c : cases) {
    PlanMemo memo;
    auto tree = template_parser::parse_template(c.text);
    ASSERT_TRUE(tree.ok()) << c.what;
    ASSERT_TRUE(plan_structural_edits(c.text, tree.value(), builtin_python_bridge(), &memo).ok()) << c.what;
    EXPECT_EQ(memo.trail().worth_following(c.text, c.edits), c.followed) << c.what;
  }
}

// A taken walk's records land where its item now is, each rewrite with its
// own text after the plan's, its layouts with their items, its rarer records
// along; the walk's own order (here not the plan's) is kept. Offsets near
// the top of 32 bits move both ways.
TEST(WalkTrail, ReplayedRecordsMoveWithTheirTexts) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 32;
  const std::string inserted(1000, ' ');
  struct Case {
    const char* what;
    std::uint64_t was;
    std::vector<SourceEdit> edits;
    std::uint64_t now;
  } cases[] = {
      {"after an insertion", 100, {{"1234567", 10, 10}}, 107},
      {"near the top, after a deletion", kTop - 60, {{"", 0, 1000}}, kTop - 1060},
      {"to near the top, after an insertion", kTop - 1060, {{inserted, 0, 0}}, kTop - 60},
      {"near the top, unmoved", kTop - 60, {}, kTop - 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t w = c.was;
    WalkTrail trail;
    StructuralPlan last;
    trail.begin_plan();
    last.add_rewrite(w + 50, w + 52, "zz");  // outside the item
    const std::size_t slot = trail.open({w, w + 40}, WalkInputs{}, {}, false, last, 0);
    last.add_rewrite(w + 30, w + 33, "{{ second }}");
    last.add_rewrite(w + 4, w + 9, "{{ first }}");
    last.line_breaks.push_back(LineBreak{PlanOffset(w + 20), PlanOffset(w + 21), 2, PlanOffset(w + 1), true});
    StartTagItem item;
    item.attribute = item.key = PlanSpan(Span{w + 2, w + 3});
    last.tag_items.push_back(item);
    StartTagLayout layout;
    layout.empty_body_end_tag = PlanSpan(Span{w + 38, w + 40});
    layout.item_count = 1;
    layout.tag_start = PlanOffset(w);
    layout.delimiter_start = PlanOffset(w + 36);
    last.tag_layouts.push_back(layout);
    last.embedded_regions.push_back(EmbeddedRegion{PlanOffset(w + 10), PlanOffset(w + 18), 4});
    last.verbatim_bodies.push_back("kept");
    last.protected_ranges.push_back(ProtectedRange{w + 21, w + 25});
    trail.close(slot, last, 23);
    trail.end_plan(last);
    std::stable_sort(last.expression_rewrites.begin(), last.expression_rewrites.end(),
                     [](const ExpressionRewrite& a, const ExpressionRewrite& b) { return a.start < b.start; });
    trail.follow(last, c.edits);

    StructuralPlan plan;
    ProtectedCover cover;
    Protector protector(plan.protected_ranges, cover);
    trail.begin_plan();
    plan.add_rewrite(0, 1, "own");
    plan.tag_items.push_back(StartTagItem{});
    const Span span{c.now, c.now + 40};
    const WalkTrail::Entry* entry = trail.taken(span, WalkInputs{});
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->charged, 23u);
    const std::size_t again = trail.open(span, WalkInputs{}, {}, false, plan, 0);
    trail.replay(*entry, span, {}, plan, protector);
    trail.close(again, plan, 23);

    const std::uint64_t n = c.now;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string_view>> rewrites;
    for (const ExpressionRewrite& r : plan.expression_rewrites) rewrites.emplace_back(r.start, r.end, plan.text_of(r));
    EXPECT_EQ(rewrites,
              (decltype(rewrites){{0, 1, "own"}, {n + 30, n + 33, "{{ second }}"}, {n + 4, n + 9, "{{ first }}"}}));
    ASSERT_EQ(plan.line_breaks.size(), 1u);
    EXPECT_EQ(std::tuple(plan.line_breaks[0].start, plan.line_breaks[0].indentation_from), std::tuple(n + 20, n + 1));
    ASSERT_EQ(plan.tag_layouts.size(), 1u);
    const StartTagLayout& moved = plan.tag_layouts[0];
    EXPECT_EQ(std::tuple(moved.tag_start, moved.delimiter_start, moved.first_item), std::tuple(n, n + 36, 1u));
    EXPECT_EQ(Span(*moved.empty_body_end_tag), (Span{n + 38, n + 40}));
    ASSERT_EQ(plan.items_of(moved).size(), 1u);
    EXPECT_EQ(Span(plan.items_of(moved)[0].attribute), (Span{n + 2, n + 3}));
    ASSERT_EQ(plan.embedded_regions.size(), 1u);
    EXPECT_EQ(std::tuple(plan.embedded_regions[0].body_start, plan.embedded_regions[0].body_end),
              std::tuple(n + 10, n + 18));
    EXPECT_EQ(plan.verbatim_bodies, std::vector<std::string>{"kept"});
    EXPECT_EQ(plan.protected_ranges, (std::vector<ProtectedRange>{{n + 21, n + 25}}));
  }
}

// One inserted string at every byte of a page: the followed plan is the
// walked plan each time.
TEST(WalkTrail, FollowedPlanIsTheWalkedPlanForAnEditAnywhere) {
  for (const char* inserted : {" ", "\n", "x", "{# c #}"}) {
    for (std::uint64_t i = 0; i <= kPage.size(); ++i) {
      const Followed f = follow_edits(kPage, {{inserted, i, i}});
      ASSERT_EQ(f.difference, "") << "inserting " << inserted << " at " << i;
    }
  }
}

}  // namespace
}  // namespace velto::template_formatter
