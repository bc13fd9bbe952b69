// One formatting run: plan byte-range edits against the parsed text, apply
// them, parse again and plan again until a pass changes nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template_formatter/formatter_error.h"
#include "template_formatter/memoized_python_bridge.h"
#include "template_formatter/plan.h"
#include "template_formatter/plan_memo.h"
#include "template_formatter/python_bridge.h"
#include "template_parser/ast.h"
#include "template_parser/lang/lang.h"

namespace velto::template_formatter {

// The most passes one run makes, whatever its plan asks for.
inline constexpr std::size_t kMaxFormatPasses = 64;

// Room for the indentation of the deepest nesting the parser accepts: two
// lines per level, two spaces more per level.
inline constexpr std::uint64_t kNestingIndentRoom =
    4 * std::uint64_t{template_parser::kMaxNodeDepth} * template_parser::kMaxNodeDepth;

// The largest text a pass may produce from a source of `size` bytes.
inline std::uint64_t pass_size_cap(std::uint64_t size) {
  return 8 * size + (std::uint64_t{1} << 20) + kNestingIndentRoom;
}

// "formatter did not converge after N passes".
FormatterError did_not_converge(std::size_t bound);
// The refusal of a pass or plan whose text would grow past `cap` bytes.
FormatterError grew_past_size_cap(std::uint64_t cap);

// The plan of `text`, its parsed template given: inventory, walk,
// completeness, then the lists sorted and the protected ranges merged.
// Deterministic: the same text always gives the same plan. A run passes the
// memo its passes share.
FormatResult<StructuralPlan> plan_structural_edits(std::string_view text, const template_parser::Template& parsed,
                                                   const PythonBridge& python = builtin_python_bridge(),
                                                   PlanMemo* memo = nullptr);

// The walk appends mostly in document order: a list already in order is
// left as it is, which a stable sort would do too.
template <class T, class Less>
void stable_sort_unless_sorted(std::vector<T>& list, Less less) {
  if (!std::is_sorted(list.begin(), list.end(), less)) std::stable_sort(list.begin(), list.end(), less);
}

// The parse of a pass's text, shared by the runs that reach that text.
using SharedTemplate = std::shared_ptr<const template_parser::Template>;

// Where a run ends: the final text, its plan, and its parse unless no pass
// changed the text (then the caller's parse is the final one).
struct FormatPassResult {
  std::string text;
  StructuralPlan final_plan;
  SharedTemplate final_tree;
  // The plan of the caller's text, moved here when a pass first changes the
  // text; while `final_tree` is null it is `final_plan` and this is empty.
  StructuralPlan first_plan;
};

// Parses the text a pass produced; fails with the message of a pass whose
// text did not reparse.
using PassParser = std::function<FormatResult<SharedTemplate>(const std::string& text)>;
// Parses a pass's text with `provider`, which the parses of one run share:
// a remembering one answers the expressions the texts have in common once.
FormatResult<SharedTemplate> parse_pass_text(const std::string& text,
                                             const template_parser::lang::ProviderHandle& provider);
// `parse_pass_text` with that provider.
PassParser pass_text_parser(template_parser::lang::ProviderHandle provider);
// The expression provider of the parses of one run.
template_parser::lang::ProviderHandle pass_text_provider();

// What a run keeps of the plan of the caller's text once a pass changed the
// text: all of it; only what verification compares (its comment inventory,
// protected ranges and verbatim bodies); or nothing.
enum class FirstPlanKept : std::uint8_t { Whole, Compared, None };

// Whether each plan of a run takes the walks of items the last pass left
// alone from the last plan (`Replayed`), or walks every item afresh and
// keeps no trail (`Fresh`: less memory, and a check of the replays when it
// must come to the same text as a run that took them).
enum class Walks : std::uint8_t { Replayed, Fresh };

// One formatting run, a pass at a time, so that two runs over one text can
// share the parse of each text they both reach (a parse depends on nothing
// but its text). A failure ends the run.
class FormatRun {
 public:
  // Remembers the Python formatting it asks for across its passes; given a
  // MemoizedPythonBridge, it shares that one's memory instead.
  explicit FormatRun(const PythonBridge& python = builtin_python_bridge(),
                     FirstPlanKept first_plan = FirstPlanKept::Whole, Walks walks = Walks::Replayed);
  FormatRun(const FormatRun&) = delete;
  FormatRun& operator=(const FormatRun&) = delete;

  // The first plan, of the caller's text and its parse. The run reads
  // `source` in place (it must outlive the run) until a pass changes it.
  FormatStatus begin(std::string_view source, const template_parser::Template& parsed);
  // Or a run from a text whose plan is already made (its first pass).
  void begin_planned(std::string text, StructuralPlan plan);
  // One pass: its edits applied, the new text parsed by `parse` and planned.
  // A pass that changes nothing ends the run.
  FormatStatus step(const PassParser& parse);
  bool done() const { return done_; }
  // The end of a run that is done.
  FormatPassResult& result() { return end_; }

 private:
  FormatStatus finish();
  FormatStatus replan_unless_replays_hold();
  void keep_first_plan(StructuralPlan plan);
  void set_first_plan(std::size_t text_size, StructuralPlan plan);

  std::optional<MemoizedPythonBridge> own_;
  const PythonBridge& python_;
  PlanMemo memo_;
  FormatPassResult end_;
  std::optional<std::string_view> borrowed_;  // the caller's text, while no pass changed it
  const FirstPlanKept first_plan_kept_;
  std::size_t bound_ = 0, passes_ = 0;
  std::uint64_t size_cap_ = 0;
  bool done_ = false;
};

// A run remembers the Python formatting it asks for across its passes;
// given a MemoizedPythonBridge, it shares that one's memory instead.
FormatResult<FormatPassResult> run_format_passes(std::string_view source,
                                                 const PythonBridge& python = builtin_python_bridge());
// The passes of a run from `text` and the plan already made of it (its
// first pass); returns the final text.
FormatResult<std::string> continue_format_passes(std::string text, StructuralPlan plan,
                                                 const PythonBridge& python = builtin_python_bridge());

}  // namespace velto::template_formatter
