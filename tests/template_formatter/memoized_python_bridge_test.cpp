// One run asks its bridge once per distinct question, when the bridge's
// answers are pure; any other bridge is asked every time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "printing_bridge.h"
#include "template_formatter/format_driver.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/memoized_python_bridge.h"

namespace velto::template_formatter {
namespace {

// Wraps the printing bridge and counts the questions that reach it, so a test can tell an answer
// given from memory from one that was asked for. The constructor flag decides whether it reports
// its answers as pure.
class CountingBridge : public testing::PrintingBridge {
 public:
  explicit CountingBridge(bool pure) : pure_(pure) {}
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                     std::string_view newline) const override {
    // Counted before the refusal below, so a refused question costs a call like an answered one.
    // The counters are mutable because the overridden methods are const.
    ++calls;
    // The width goes into the message so that a refusal remembered for one width and served at
    // another would be noticed.
    if (text == "bad") return invariant_error("refused " + std::to_string(width));
    return testing::PrintingBridge::format_python_expression(text, width, newline);
  }
  bool expression_has_suppression_comment(std::string_view text) const override {
    ++suppression_calls;
    return text == "x  # fmt: skip";
  }
  bool answers_are_pure() const override { return pure_; }
  // A pure bridge may be asked from two threads at once (a large template's
  // reproduction runs beside its first run).
  mutable std::atomic<std::size_t> calls = 0;
  mutable std::atomic<std::size_t> suppression_calls = 0;

 private:
  bool pure_;
};

TEST(MemoizedPythonBridge, AsksAPureBridgeOncePerDistinctQuestion) {
  const CountingBridge inner(true);
  // The memo is given the bridge by reference and the test reads its counters afterwards, so the
  // bridge is declared first and outlives the memo.
  const MemoizedPythonBridge memo(inner);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(memo.format_python_expression("a", 10, "\n").value(), "a");
    EXPECT_EQ(memo.format_python_expression("a", 11, "\n").value(), "a");
    EXPECT_EQ(memo.format_python_expression("a", 10, "\r\n").value(), "a");
    auto refused = memo.format_python_expression("bad", 4, "\n");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "refused 4");
    EXPECT_TRUE(memo.expression_has_suppression_comment("x  # fmt: skip"));
    EXPECT_FALSE(memo.expression_has_suppression_comment("x"));
  }
  // Four questions differ in text, width or newline: "a" at 10, "a" at 11, "a" at 10 with CRLF,
  // and "bad" at 4. Three rounds ask twelve times, yet only the first round reaches the bridge,
  // and the refusal is remembered too.
  EXPECT_EQ(inner.calls, 4u);
  EXPECT_EQ(inner.suppression_calls, 2u);
}

// Answers "wide" from width 10 on and "narrow" below, and says so.
class SteppedBridge : public CountingBridge {
 public:
  SteppedBridge() : CountingBridge(true) {}
  FormatResult<std::string> format_python_expression_over_widths(std::string_view text, std::size_t width,
                                                                 std::string_view, WidthRange& same) const override {
    ++calls;
    // Both ends of the range are inclusive and the two ranges meet without a gap: 9 is the last
    // narrow width and 10 the first wide one.
    same = width >= 10 ? WidthRange{10, SIZE_MAX} : WidthRange{0, 9};
    return std::string(text) + (width >= 10 ? " wide" : " narrow");
  }
};

TEST(MemoizedPythonBridge, AnAnswerServesTheWidthsItsBridgeNames) {
  const SteppedBridge inner;
  const MemoizedPythonBridge memo(inner);
  // Width 12 is asked and its answer covers 10 up to SIZE_MAX, so 40, 10 and the final SIZE_MAX
  // need no call. Width 3 is asked and covers 0 to 9, which serves 9 and 0. Seven questions make
  // two calls, and both edges of each range are tried.
  for (std::size_t width : std::initializer_list<std::size_t>{12, 40, 10, 3, 9, 0, SIZE_MAX}) {
    WidthRange same;
    EXPECT_EQ(memo.format_python_expression_over_widths("a", width, "\n", same).value(),
              width >= 10 ? "a wide" : "a narrow");
    // The range handed back must contain the width asked for, also when the answer comes from
    // memory. A fresh range in each round keeps an earlier one from passing this check.
    EXPECT_LE(same.low, width);
    EXPECT_GE(same.high, width);
  }
  EXPECT_EQ(inner.calls, 2u);
  // The inherited plain method would answer "b" alone, so " narrow" shows that the memo's plain
  // call also gets its answer through the method that names widths.
  EXPECT_EQ(memo.format_python_expression("b", 5, "\r\n").value(), "b narrow");
  EXPECT_EQ(inner.calls, 3u);
}

TEST(MemoizedPythonBridge, TheBuiltinBridgeAnswersAsAskedAtEveryWidth) {
  // Remembered answers shared across widths are the answers each width gets
  // when asked alone, refusals included.
  const char* texts[] = {
      "items",
      "call(\n  page.id,  # first\n  product,\n)\n",
      "format_price(user.total.label, currency='EUR') if user.total else fallback(order.total, 0)",
      "{'a': post.title, 'b': [1, 2, 3,], 'c': [x for x in range(10) if x % 2]}",
      "a +\n  b",
      "f'''{x}\n  y''' + g(aaaaaaaaaa, bbbbbbbbbbbb)",
      "(a # one\n, b)",
      "a +",
  };
  const PythonBridge& builtin = builtin_python_bridge();
  for (const char* text : texts) {
    for (const char* newline : {"\n", "\r\n"}) {
      // A new memo for each text and newline starts with nothing remembered, so its shared answers
      // come only from the widths below.
      const MemoizedPythonBridge memo(builtin);
      // The widths jump up and down on purpose: a range learnt at a wide width is then tried at
      // narrower ones, and the other way round.
      for (std::size_t width : {200, 0, 90, 10, 45, 30, 5, 60, 20, 70, 1, 25, 15, 35, 80, 50}) {
        auto remembered = memo.format_python_expression(text, width, newline);
        auto asked = builtin.format_python_expression(text, width, newline);
        // This has to stop the test on a mismatch, because the branches below read the value or
        // the error of both results.
        ASSERT_EQ(remembered.ok(), asked.ok()) << text << " at " << width;
        if (asked.ok()) {
          EXPECT_EQ(remembered.value(), asked.value()) << text << " at " << width;
        } else {
          EXPECT_EQ(remembered.error().message, asked.error().message) << text << " at " << width;
        }
      }
    }
  }
}

TEST(MemoizedPythonBridge, TwoThreadsShareOneMemo) {
  // A budget small enough that the memory starts over while both ask.
  const PythonBridge& builtin = builtin_python_bridge();
  const MemoizedPythonBridge memo(builtin, 2048);
  std::vector<std::pair<std::string, std::size_t>> questions;
  for (int i = 0; i < 60; ++i) {
    // The running number makes all sixty texts distinct although the item names repeat after
    // twenty. Widths run from 0 to 54 in steps of 9.
    questions.emplace_back("call(item_" + std::to_string(i % 20) + ".name,  # first\n  x + " + std::to_string(i) + ")",
                           static_cast<std::size_t>(i % 7) * 9);
  }
  // The expected answers are worked out from the bridge itself before the second thread starts;
  // after that both threads only read them.
  std::vector<std::string> expected;
  for (const auto& [text, width] : questions)
    expected.push_back(builtin.format_python_expression(text, width, "\n").value());
  std::atomic<int> wrong = 0;
  const auto ask = [&](int from) {
    for (int round = 0; round < 20; ++round) {
      for (std::size_t k = 0; k < questions.size(); ++k) {
        // The offset turns the list: the other thread begins at question 30 while this one begins
        // at 0, so they tend to ask different questions at the same moment while still sharing all
        // sixty.
        const std::size_t i = (k + static_cast<std::size_t>(from)) % questions.size();
        auto answer = memo.format_python_expression(questions[i].first, questions[i].second, "\n");
        // Mismatches go into an atomic counter, and the one assertion on it is made after both
        // threads are done.
        if (!answer.ok() || answer.value() != expected[i]) ++wrong;
        // The comment in these texts is an ordinary one, so a yes here is a wrong answer.
        if (memo.expression_has_suppression_comment(questions[i].first)) ++wrong;
      }
    }
  };
  std::thread other(ask, 30);
  ask(0);
  // The lambda holds the memo, questions and counter by reference, so the thread must be joined
  // before they go away and before the count is read.
  other.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(MemoizedPythonBridge, StartsOverPastItsBudget) {
  const CountingBridge inner(true);
  const MemoizedPythonBridge memo(inner, 64);
  // The question and its answer are forty characters each, eighty together, against a budget of
  // 64.
  const std::string long_name(40, 'n');
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(memo.format_python_expression("a", 10, "\n").value(), "a");
    EXPECT_EQ(memo.format_python_expression(long_name, 10, "\n").value(), long_name);
  }
  // The long answer overflows the budget each time and clears the memory.
  EXPECT_EQ(inner.calls, 4u);
}

TEST(MemoizedPythonBridge, AsksAnImpureBridgeEveryTime) {
  const CountingBridge inner(false);
  const MemoizedPythonBridge memo(inner);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(memo.format_python_expression("a", 10, "\n").value(), "a");
    EXPECT_FALSE(memo.expression_has_suppression_comment("x"));
  }
  // Three rounds give three calls for each kind of question: impurity turns off the memory for
  // suppression checks as well as for formatting.
  EXPECT_EQ(inner.calls, 3u);
  EXPECT_EQ(inner.suppression_calls, 3u);
}

TEST(MemoizedPythonBridge, ARunRemembersAcrossItsPassesAndComesOutTheSame) {
  // Every pass plans every expression again; the second pass finds them all
  // at one column and width.
  std::string text = "<div>";
  for (int i = 0; i < 20; ++i) text += "<p>{{ a+b }}</p>";
  text += "</div>";
  const CountingBridge pure(true), impure(false);
  auto remembered = run_format_passes(text, pure);
  auto asked = run_format_passes(text, impure);
  ASSERT_TRUE(remembered.ok()) << remembered.error().message;
  ASSERT_TRUE(asked.ok()) << asked.error().message;
  EXPECT_EQ(remembered.value().text, asked.value().text);
  EXPECT_NE(remembered.value().text, text);
  EXPECT_EQ(impure.calls, 40u);  // twenty expressions, two plans
  // In the first pass the twenty expressions may each stand at a different column, which makes up
  // to twenty questions. The second pass finds them at one column and adds at most one more, so 21
  // is the most allowed.
  EXPECT_LT(pure.calls, 22u);
}

TEST(MemoizedPythonBridge, VerificationAsksAfreshOnlyInTheReproduction) {
  const std::string text = "<div><p>{{ a+b }}</p><p>x {{ c }}</p></div>";
  // Each run gets its own bridge so that the counts stay apart: the first gives the price of a
  // single run, against which the verified run is measured.
  const CountingBridge one_run(true), verified(true);
  auto run = run_format_passes(text, one_run);
  ASSERT_TRUE(run.ok()) << run.error().message;
  // Without this the comparison at the end would also hold for zero calls, since twice nothing is
  // nothing.
  ASSERT_GT(one_run.calls, 0u);
  auto result = format_and_verify(text, verified);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value(), run.value().text);
  // The first run and the reproduction each ask; the checks of the output
  // reuse what the first run learnt.
  EXPECT_EQ(verified.calls, 2 * one_run.calls);
}

}  // namespace
}  // namespace velto::template_formatter
