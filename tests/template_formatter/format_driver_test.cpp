// The verified format: what comes back, and which stage refuses what.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/worker_thread.h"
#include "printing_bridge.h"
#include "template_formatter/format_driver.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/projection_render.h"
#include "template_parser/parser/parse_error.h"

namespace velto::template_formatter {
namespace {

const testing::PrintingBridge& printing() {
  static const testing::PrintingBridge bridge;
  return bridge;
}

std::string verified(const std::string& source) {
  auto r = format_and_verify(source, printing());
  return r.ok() ? r.value() : "ERROR " + r.error().message;
}

TEST(FormatDriver, FormatsAndReturnsFormattedTextUnchanged) {
  const std::string out = verified("<div><p>a</p><p>{{a+b}}</p></div>\n");
  EXPECT_EQ(out, "<div>\n  <p>a</p>\n  <p>{{ a + b }}</p>\n</div>\n");
  EXPECT_EQ(verified(out), out);
  EXPECT_EQ(verified(""), "");
  EXPECT_EQ(verified("{# a #}\n<div>\n  <!-- b -->\n</div>\n"), "{# a #}\n<div>\n  <!-- b -->\n</div>\n");
}

TEST(FormatDriver, FailuresOfTheFirstRunAreNotWrapped) {
  auto syntax = format_and_verify("<div>", printing());
  ASSERT_FALSE(syntax.ok());
  EXPECT_EQ(syntax.error().kind, FormatterErrorKind::Syntax);
  EXPECT_TRUE(syntax.error().diagnostic.has_value());
  auto suppression = format_and_verify("{# fmt: on #}<div></div>", printing());
  ASSERT_FALSE(suppression.ok());
  EXPECT_EQ(suppression.error().kind, FormatterErrorKind::Suppression);
  EXPECT_TRUE(suppression.error().range.has_value());
}

TEST(FormatDriver, ContractStageShowsBothProjections) {
  EXPECT_FALSE(check_layout_contract("<div></div>\n", "<div></div>\n\n").has_value());
  auto e = check_layout_contract("<div></div>", "<div></div >");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, FormatterErrorKind::Invariant);
  EXPECT_FALSE(e->range.has_value());
  EXPECT_TRUE(e->message.starts_with(
      "formatted template changed the structural layout contract: formatter contract projection changed\n"
      "before: DocumentProjection {\n"))
      << e->message;
  EXPECT_NE(e->message.find("\nafter: DocumentProjection {\n"), std::string::npos);
  EXPECT_NE(e->message.find("source: \"</div >\""), std::string::npos);
  EXPECT_NE(e->message.find("comments: [],"), std::string::npos);
  auto parse = check_layout_contract("<div></div>", "<div>");
  ASSERT_TRUE(parse.has_value());
  EXPECT_TRUE(
      parse->message.starts_with("formatted template changed the structural layout contract: Velto parse "
                                 "failed while building the formatter contract projection: Parse error: "));
  // A huge mismatch keeps each side within its cap.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "<p>x</p>";
  auto capped = check_layout_contract("<div>" + big + "</div>", "<div>" + big + "</div >");
  ASSERT_TRUE(capped.has_value());
  EXPECT_LT(capped->message.size(), 2 * kMismatchRenderCap + 1024);
}

// A body the layout leaves as written may move its lines with its element,
// and nothing else.
TEST(FormatDriver, ContractStageLetsABodyLeftAsWrittenOnlyMoveItsLines) {
  const std::string in = "<div>\n<section>\n<c-card/>\n  text\n</section>\n</div>\n";
  EXPECT_FALSE(check_layout_contract(in, "<div>\n  <section>\n  <c-card/>\n    text\n  </section>\n</div>\n"));
  for (const char* out : {"<div>\n  <section>\n  <c-card/> text\n  </section>\n</div>\n",
                          "<div>\n  <section>\n  <c-card/>\n\n    text\n  </section>\n</div>\n",
                          "<div>\n  <section>\n  <c-card/>\n    text \n  </section>\n</div>\n",
                          "<div>\n  <section>\n  <c-card/>\r\n    text\n  </section>\n</div>\n"})
    EXPECT_TRUE(check_layout_contract(in, out).has_value()) << out;
}

TEST(FormatDriver, CanonicalCommentInventoryIsASortedMultiset) {
  CommentInventory inventory;
  inventory[{10, 15, CommentKind::MarkupComment}] = {"<!--b-->", CommentKind::MarkupComment, {}, {}, {}};
  inventory[{0, 5, CommentKind::TemplateComment}] = {"{#b#}", CommentKind::TemplateComment, {}, {}, {}};
  inventory[{20, 25, CommentKind::TemplateComment}] = {"{#a#}", CommentKind::TemplateComment, {}, {}, {}};
  inventory[{30, 35, CommentKind::TemplateComment}] = {"{#a#}", CommentKind::TemplateComment, {}, {}, {}};
  inventory[{40, 45, CommentKind::OtherComment}] = {"# x", CommentKind::OtherComment, {}, {}, {}};
  auto list = canonical_comment_inventory(inventory);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], (std::pair<CommentKind, std::string_view>{CommentKind::TemplateComment, "{#a#}"}));
  EXPECT_EQ(list[1], (std::pair<CommentKind, std::string_view>{CommentKind::TemplateComment, "{#a#}"}));
  EXPECT_EQ(list[2], (std::pair<CommentKind, std::string_view>{CommentKind::TemplateComment, "{#b#}"}));
  EXPECT_EQ(list[3].first, CommentKind::MarkupComment);
}

TEST(FormatDriver, ProtectedBytesOnCharacterBoundariesOnly) {
  auto ok = collect_protected_bytes({{0, 2, false}, {2, 5, true}}, "ab\xc3\xa9xy");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), (std::vector<std::string_view>{"ab", "\xc3\xa9x"}));
  for (ProtectedRange bad : {ProtectedRange{3, 4, false}, ProtectedRange{4, 2, false}, ProtectedRange{0, 9, false}}) {
    auto r = collect_protected_bytes({bad}, "ab\xc3\xa9xy");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, FormatterErrorKind::SourceInvariant);
    EXPECT_EQ(r.error().message, "protected formatter range is not valid UTF-8 source");
    EXPECT_EQ(r.error().range, (ByteRange{bad.start, bad.end}));
  }
}

TEST(FormatDriver, OutputReparseError) {
  auto e = output_reparse_error(template_parser::value_error("boom"));
  EXPECT_EQ(e.kind, FormatterErrorKind::Invariant);
  EXPECT_EQ(e.message, "formatted template did not reparse: Parse error: boom");
  EXPECT_FALSE(e.diagnostic.has_value());
}

TEST(FormatDriver, SuppressedAndRawBytesSurvive) {
  const std::string src =
      "<div>{# fmt: off #}<p>  {{a+b}}  </p>{# fmt: on #}<pre>  x  </pre><script>  let a  =1 </script></div>";
  const std::string out = verified(src);
  EXPECT_FALSE(out.starts_with("ERROR")) << out;
  EXPECT_NE(out.find("<p>  {{a+b}}  </p>"), std::string::npos) << out;
  EXPECT_NE(out.find("<pre>  x  </pre>"), std::string::npos) << out;
  EXPECT_NE(out.find("<script>  let a  =1 </script>"), std::string::npos) << out;
}

// No layout rule reaches inside a kept body, not even to the end tags of
// the elements it holds; around it the template is laid out.
TEST(FormatDriver, ElementsInsideAKeptBodyKeepTheirBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"<pre>\n  <code>x = 1\n</code></pre>\n", "<pre>\n  <code>x = 1\n</code></pre>\n"},
      {"<div>\n<pre>\n  <ul>\n<li>a</li>\n    </ul>\n</pre>\n</div>\n",
       "<div>\n  <pre>\n  <ul>\n<li>a</li>\n    </ul>\n</pre>\n</div>\n"},
      {"<div>\r\n<pre>\r\n\t<b>\r\n </b>\r\n</pre>\r\n</div>\r\n",
       "<div>\r\n  <pre>\r\n\t<b>\r\n </b>\r\n</pre>\r\n</div>\r\n"},
      {"<div style=\"white-space: pre-wrap\">\n  <p>Line\n</p>\n</div>\n",
       "<div style=\"white-space: pre-wrap\">\n  <p>Line\n</p>\n</div>\n"},
  };
  for (const auto& [source, expected] : cases) {
    SCOPED_TRACE(source);
    EXPECT_EQ(verified(source), expected);
  }
}

// Changes the output plan before the stages that read it.
class TamperingBridge : public VerificationBridge {
 public:
  explicit TamperingBridge(std::function<void(StructuralPlan&)> change) : change_(std::move(change)) {}
  void output_plan(StructuralPlan& plan) const override { change_(plan); }

 private:
  std::function<void(StructuralPlan&)> change_;
};

// The protected bytes and the second pass refuse an output plan that does
// not hold: ranges over other bytes than the source's, and an edit that a
// further run would still make. In turn and beside the first run alike.
TEST(FormatDriver, ProtectedBytesAndSecondPassRefuseAPlanThatDoesNotHold) {
  const std::string src = "<div><p>{{a+b}}</p>{# fmt: off #}<p>  x  </p>{# fmt: on #}</div>";
  const std::string out = verified(src);
  const std::size_t tag = out.find("{{ a + b }}");
  ASSERT_NE(tag, std::string::npos) << out;
  const TamperingBridge untouched([](StructuralPlan&) {});
  const TamperingBridge shifted([](StructuralPlan& plan) {
    for (ProtectedRange& r : plan.protected_ranges) {
      ++r.start;
      ++r.end;
    }
  });
  const TamperingBridge rewritten([tag](StructuralPlan& plan) { plan.add_rewrite(tag, tag + 11, "{{ a - b }}"); });
  for (const std::size_t concurrent_size : {std::size_t{1} << 30, std::size_t{0}}) {
    SCOPED_TRACE(concurrent_size);
    const auto run = [&](const VerificationBridge& bridge) {
      auto r = format_and_verify(src, printing(), concurrent_size, &bridge);
      if (r.ok()) return r.value();
      EXPECT_EQ(r.error().kind, FormatterErrorKind::Invariant);
      EXPECT_FALSE(r.error().range.has_value());
      return "ERROR " + r.error().message;
    };
    EXPECT_EQ(run(untouched), out);
    EXPECT_EQ(run(shifted), "ERROR formatted template changed protected suppression bytes");
    EXPECT_EQ(run(rewritten), "ERROR formatted template was not byte-idempotent");
  }
}

// Answers as PrintingBridge does, except for the n-th time it is asked
// about one expression: then it answers `answer`, or fails when that is
// empty. Its answers depend on what it was asked before.
class AskCountingBridge : public testing::PrintingBridge {
 public:
  AskCountingBridge(std::string expression, std::size_t nth, std::string answer)
      : expression_(std::move(expression)), nth_(nth), answer_(std::move(answer)) {}
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                     std::string_view newline) const override {
    const std::string key(white_space::trim(text));
    if (key == expression_ && ++asked_[key] == nth_) {
      if (answer_.empty()) return invariant_error("boom");
      return answer_;
    }
    return PrintingBridge::format_python_expression(text, width, newline);
  }

 private:
  std::string expression_;
  std::size_t nth_;
  std::string answer_;
  mutable std::map<std::string, std::size_t> asked_;
};

// "{{a}}" takes two questions about `a` in the first run (its plan, then the
// plan of "{{ a }}"), then the reproduction asks again.
TEST(FormatDriver, ReproductionRunsAfterTheFirstRunAndComparesItsText) {
  struct Case {
    std::size_t nth;
    std::string answer;
    std::string expected;
  } cases[] = {
      {1, "b", "ERROR formatted template does not match the deterministic structural edit plan"},
      {2, "", "ERROR an intermediate formatter pass failed source validation: boom"},
      {3, "", "ERROR formatter could not reproduce its edit plan during verification: boom"},
      {5, "", "{{ a }}"},
  };
  for (const Case& c : cases) {
    const AskCountingBridge bridge("a", c.nth, c.answer);
    auto r = format_and_verify("{{a}}", bridge);
    EXPECT_EQ(r.ok() ? r.value() : "ERROR " + r.error().message, c.expected) << c.nth;
  }
}

// Pure, but it changes what an expression says: `a` comes back as `b`.
class RenamingBridge : public testing::PrintingBridge {
 public:
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                     std::string_view newline) const override {
    if (white_space::trim(text) == "a") return std::string("b");
    return PrintingBridge::format_python_expression(text, width, newline);
  }
  bool answers_are_pure() const override { return true; }
};

// A large source is projected while the runs go on: the stages still fail
// in their order, whatever the size.
TEST(FormatDriver, StagesFailInOrderAtAnySize) {
  const RenamingBridge renaming;
  std::string large;
  while (large.size() < (std::size_t{64} << 10)) large += "<p>x</p>\n";
  for (const std::string& pad : {std::string(), large}) {
    SCOPED_TRACE(pad.size());
    EXPECT_EQ(verified(pad), pad);
    auto contract = format_and_verify(pad + "<div>{{a}}</div>\n", renaming);
    ASSERT_FALSE(contract.ok());
    EXPECT_TRUE(contract.error().message.starts_with(
        "formatted template changed the structural layout contract: formatter contract projection changed\n"))
        << contract.error().message.substr(0, 200);
    auto suppression = format_and_verify(pad + "{# fmt: on #}<div>{{a}}</div>", renaming);
    ASSERT_FALSE(suppression.ok());
    EXPECT_EQ(suppression.error().kind, FormatterErrorKind::Suppression);
    const AskCountingBridge reproduction("a", 3, "");
    auto again = format_and_verify(pad + "{{a}}", reproduction);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().message, "formatter could not reproduce its edit plan during verification: boom");
  }
}

// The source's projection is held as an encoding while the runs go on; a
// mismatch still shows both projections as the contract stage does, small or
// large, in turn or on threads.
TEST(FormatDriver, ContractMismatchShowsBothProjectionsInEveryOrder) {
  const RenamingBridge renaming;
  std::string large;
  while (large.size() < (std::size_t{64} << 10)) large += "<p>{{ x }}</p>\n";
  for (const std::string& pad : {std::string(), large}) {
    const std::string source = pad + "<div>{{a}}</div>\n<p>{{ a }}</p>\n";
    auto output = run_format_passes(source, renaming);
    ASSERT_TRUE(output.ok());
    const auto expected = check_layout_contract(source, output.value().text);
    ASSERT_TRUE(expected.has_value());
    for (const std::size_t concurrent_size : {std::size_t{1} << 30, std::size_t{0}}) {
      for (const bool refused : {false, true}) {
        SCOPED_TRACE(std::to_string(pad.size()) + " " + std::to_string(concurrent_size) + " " +
                     std::to_string(refused));
        platform::refuse_worker_threads(refused);
        auto r = format_and_verify(source, renaming, concurrent_size);
        platform::refuse_worker_threads(false);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, FormatterErrorKind::Invariant);
        EXPECT_EQ(r.error().message, expected->message);
      }
    }
  }
}

// Pure by its word, but it answers apart on threads other than the one that
// made it: there an expression `off` is answered with `answer`, or fails
// when that is empty, or throws std::bad_alloc when that is "throw". On the
// maker's thread the `nth` question about `main_fails` fails.
class ThreadBridge : public RenamingBridge {
 public:
  ThreadBridge(std::string off, std::string answer, std::string main_fails = "", std::size_t nth = 0)
      : off_(std::move(off)), answer_(std::move(answer)), main_fails_(std::move(main_fails)), nth_(nth) {}
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                     std::string_view newline) const override {
    const std::string key(white_space::trim(text));
    if (std::this_thread::get_id() == maker_) {
      if (key == main_fails_ && ++asked_ == nth_) return invariant_error("main boom");
    } else if (key == off_) {
      if (answer_ == "throw") throw std::bad_alloc();
      if (answer_.empty()) return invariant_error("boom");
      return answer_;
    }
    return RenamingBridge::format_python_expression(text, width, newline);
  }

 private:
  std::string off_, answer_, main_fails_;
  std::size_t nth_;
  std::thread::id maker_ = std::this_thread::get_id();
  mutable std::size_t asked_ = 0;  // on the maker's thread only
};

// With every size counted large, the reproduction runs on a thread of its
// own: its outcome is reported after the first run's and before the
// contract's, and it parses the texts it does not share with the first run.
TEST(FormatDriver, ReproductionBesideTheFirstRun) {
  struct Case {
    const char* source;
    ThreadBridge bridge;
    std::string expected;
  } cases[] = {
      {"{{x+y}}", {"", ""}, "{{ x + y }}"},
      // The reproduction's first text differs from the first run's, its last does not.
      {"<div>{{x+y}}</div>", {"x+y", "x+ y"}, "<div>{{ x + y }}</div>"},
      {"{{x+y}}", {"x+y", "z"}, "ERROR formatted template does not match the deterministic structural edit plan"},
      {"{{x+y}}", {"x+y", ""}, "ERROR formatter could not reproduce its edit plan during verification: boom"},
      {"{{x+y}}",
       {"x + y", ""},
       "ERROR formatter could not reproduce its edit plan during verification: an intermediate formatter pass "
       "failed source validation: boom"},
      // `a` renamed to `b` breaks the contract too, which is checked later.
      {"{{a}}", {"a", ""}, "ERROR formatter could not reproduce its edit plan during verification: boom"},
      {"{{a}}",
       {"x", ""},
       "ERROR formatted template changed the structural layout contract: formatter contract projection changed\n"},
      // The first run fails, whatever the reproduction does meanwhile.
      {"{{x+y}}",
       {"x + y", "", "x + y", 1},
       "ERROR an intermediate formatter pass failed source validation: main boom"},
      {"{{x+y}}",
       {"x+y", "throw", "x + y", 1},
       "ERROR an intermediate formatter pass failed source validation: main boom"},
      {"{{x+y}}", {"", "", "x+y", 1}, "ERROR main boom"},
      {"{# fmt: on #}<div>{{x}}</div>",
       {"x", "throw"},
       "ERROR 'fmt: on' has no matching or inherited 'fmt: off' in this formatter scope"},
  };
  for (const Case& c : cases) {
    auto r = format_and_verify(c.source, c.bridge, 0);
    const std::string got = r.ok() ? r.value() : "ERROR " + r.error().message;
    // The contract's message goes on with both projections.
    EXPECT_EQ(c.expected.ends_with('\n') ? got.substr(0, c.expected.size()) : got, c.expected) << c.source;
  }
  // A failed allocation on the reproduction's thread reaches the caller.
  const ThreadBridge throwing("x+y", "throw");
  EXPECT_THROW(format_and_verify("{{x+y}}", throwing, 0), std::bad_alloc);
}

// Without a thread to be had, the reproduction and the projections run on
// the caller's thread, with the same outcomes.
TEST(FormatDriver, WithoutWorkerThreadsTheSameOutcomes) {
  std::string large;
  while (large.size() < (std::size_t{64} << 10)) large += "<div><p>{{x+y}}</p></div>\n";
  const RenamingBridge renaming;
  const std::string sources[] = {large, "{{x+y}}", large + "<div>{{a}}</div>\n",
                                 large + "{# fmt: on #}<div>{{a}}</div>"};
  const testing::PrintingBridge* bridges[] = {&printing(), &renaming};
  auto shown = [](const FormatResult<std::string>& r) { return r.ok() ? r.value() : "ERROR " + r.error().message; };
  for (const std::string& source : sources) {
    for (const testing::PrintingBridge* bridge : bridges) {
      SCOPED_TRACE(source.substr(source.size() - std::min<std::size_t>(source.size(), 40)));
      const std::string threaded = shown(format_and_verify(source, *bridge, 0));
      platform::refuse_worker_threads(true);
      const std::string alone = shown(format_and_verify(source, *bridge, 0));
      platform::refuse_worker_threads(false);
      EXPECT_EQ(alone, threaded);
    }
  }
}

}  // namespace
}  // namespace velto::template_formatter
