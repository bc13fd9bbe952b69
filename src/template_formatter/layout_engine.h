// The layout walk: checks every record against the text, resolves the
// suppression directives, ties comments to their owners, decides line breaks
// and indentation, formats Python, records script and style bodies, and
// descends into element bodies and into templates nested in attribute
// values. It edits nothing: every decision is appended to one plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "template_formatter/block_rules.h"
#include "template_formatter/comment_association.h"
#include "template_formatter/formatter_error.h"
#include "template_formatter/plan.h"
#include "template_formatter/plan_memo.h"
#include "template_formatter/protected_ranges.h"
#include "template_formatter/python_bridge.h"
#include "template_formatter/source_text.h"
#include "template_formatter/suppression.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// One per walk, copied and adjusted for each descent.
struct LayoutContext {
  std::optional<std::size_t> first_indent;    // children of a body without a parent tag
  std::optional<std::size_t> closing_indent;  // before the end of such a body
  const TextIndex* document = nullptr;        // the whole text being formatted
  std::string_view source;                    // the text this syntax tree was parsed from
  const TreeComments* comments = nullptr;     // of that syntax tree, every level
  LayoutClassifier* classifier = nullptr;     // of that syntax tree
  std::uint64_t base = 0;                     // of `source` inside the document
  bool layout_enabled = true;
  bool expressions_enabled = true;
  // Columns by which the lines that begin in this body's gaps and texts move
  // where its layout leaves them as written: how far its element's start
  // tag moves, so that the element moves as a whole.
  std::ptrdiff_t line_shift = 0;
  // The start tag whose move `line_shift` is, when it depends on where that
  // tag stands (the walk then reads its column); absent when it is fixed.
  std::optional<std::uint64_t> shift_anchor;
  // Walking a template nested in an attribute value, whose lines stay.
  bool in_attribute_value = false;
  // Walking inside a body kept as written (a `pre` and the like), templates
  // in its attribute values included: no layout rule reaches in, not even
  // to the elements it holds, and its script and style bodies are not
  // offered to an outside formatter.
  bool kept_as_written = false;
};

struct ParentInfo {
  std::string_view name;
  std::size_t indent = 0;
  // False for an element that stands at its own column too far right for
  // its children to be laid out in lines of their own.
  bool room_inside = true;
  ContainerClass container = ContainerClass::Inline;  // of its body
  // Whether its end tag, when it begins its line, stands where its start tag
  // does; and the start of the start tag's indentation when that stays as
  // written (the end tag then copies it).
  bool aligns_end_tag = false;
  std::uint64_t indentation = kNoIndentation;
};

struct WalkScratch;

// What one planning run shares across its walks.
class LayoutRun {
 public:
  LayoutRun(const TextIndex& document, const PythonBridge& python, StructuralPlan& plan, PlanMemo* memo = nullptr);
  ~LayoutRun();
  LayoutRun(const LayoutRun&) = delete;
  LayoutRun& operator=(const LayoutRun&) = delete;

  const TextIndex& document;
  const std::string_view newline;
  const PythonBridge& python;
  StructuralPlan& plan;
  PlanMemo* const memo;  // of the run whose pass this is, if any
  ProtectedCover cover;  // the plan's protected ranges so far
  Protector protector;
  std::size_t depth = 0;  // bodies and nested templates entered

  // Counts text the plan adds. Past the size a pass may produce the run
  // stops: that pass would be refused anyway, and planning on would cost
  // memory quadratic in the input (expressions far right on one long line
  // each re-indented by their column). Never past kMaxPlannedBytes: the
  // plan's records hold what it adds in 32 bits.
  FormatStatus charge(std::uint64_t bytes);
  std::uint64_t size_cap() const;
  std::uint64_t planned_bytes = 0;

  // The working lists of the walks `depth` bodies in.
  WalkScratch& scratch_at(std::size_t depth);

 private:
  std::vector<std::unique_ptr<WalkScratch>> scratch_;
};

// Walks one body [lo, hi) (local offsets). Returns the suppression state at
// its end.
FormatResult<bool> layout_document(const LayoutContext& context,
                                   const std::vector<template_parser::TemplateElement>& body, std::uint64_t lo,
                                   std::uint64_t hi, const std::optional<ParentInfo>& parent, bool inherited_enabled,
                                   LayoutRun& run);

// The span checks the walk skipped for the elements a plan replayed (nodes
// of the document's own tree): every record under them, against the
// document. A failure is the first one met.
FormatStatus check_replayed_spans(const TextIndex& document, const std::vector<const template_parser::Node*>& nodes);

}  // namespace velto::template_formatter
