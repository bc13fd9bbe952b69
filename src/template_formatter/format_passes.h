// One formatting run: plan byte-range edits against the parsed text, apply
// them, parse again and plan again until a pass changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "template_formatter/formatter_error.h"
#include "template_formatter/plan.h"
#include "template_formatter/plan_memo.h"
#include "template_formatter/python_bridge.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// The most passes one run makes, whatever its plan asks for.
inline constexpr std::size_t kMaxFormatPasses = 64;

// The largest text a pass may produce from a source of `size` bytes.
inline std::uint64_t pass_size_cap(std::uint64_t size) { return 8 * size + (std::uint64_t{1} << 20); }

// "formatter did not converge after N passes".
FormatterError did_not_converge(std::size_t bound);

// The plan of `text`, its parsed template given: inventory, walk,
// completeness, then the lists sorted and the protected ranges merged.
// Deterministic: the same text always gives the same plan. A run passes the
// memo its passes share.
FormatResult<StructuralPlan> plan_structural_edits(std::string_view text, const template_parser::Template& parsed,
                                                   const PythonBridge& python = builtin_python_bridge(),
                                                   PlanMemo* memo = nullptr);

// Where a run ends: the final text, its plan, and its parse unless no pass
// changed the text (then the caller's parse is the final one).
struct FormatPassEnd {
  std::string text;
  StructuralPlan final_plan;
  std::optional<template_parser::Template> final_tree;
};

struct FormatPassResult : FormatPassEnd {
  StructuralPlan first_plan;  // planned on the caller's text
};

// A run remembers the Python formatting it asks for across its passes;
// given a MemoizedPythonBridge, it shares that one's memory instead.
FormatResult<FormatPassResult> run_format_passes(std::string_view source,
                                                 const PythonBridge& python = builtin_python_bridge());
// The same run on a parse of `source` already made.
FormatResult<FormatPassResult> run_format_passes(std::string_view source, const template_parser::Template& parsed,
                                                 const PythonBridge& python = builtin_python_bridge());
// The passes of a run from `text` and the plan already made of it (its
// first pass); returns the final text.
FormatResult<std::string> continue_format_passes(std::string text, StructuralPlan plan,
                                                 const PythonBridge& python = builtin_python_bridge());

}  // namespace velto::template_formatter
