#include "template_formatter/format_passes.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/large_stack.h"
#include "template_formatter/block_rules.h"
#include "template_formatter/comment_association.h"
#include "template_formatter/layout_engine.h"
#include "template_formatter/memoized_python_bridge.h"
#include "template_formatter/protected_ranges.h"
#include "template_formatter/replay_self_check.h"
#include "template_formatter/source_edits.h"
#include "template_formatter/source_text.h"
#include "template_parser/grammar/run_grammar.h"
#include "template_parser/lang/remembering_provider.h"
#include "template_parser/parser/build_template.h"
#include "template_parser/stack_need.h"

namespace velto::template_formatter {

namespace {

template <class T>
void sort_by_start(std::vector<T>& list) {
  stable_sort_unless_sorted(list, [](const T& a, const T& b) { return a.start < b.start; });
}

FormatStatus walk_document(std::string_view text, const template_parser::Template& parsed, LayoutRun& run) {
  TreeComments comments(parsed.comments);
  LayoutClassifier classifier;
  LayoutContext root;
  root.document = &run.document;
  root.source = text;
  root.comments = &comments;
  root.classifier = &classifier;
  auto walked = layout_document(root, parsed.elements, 0, text.size(), std::nullopt, true, run);
  if (!walked.ok()) return std::move(walked.error());
  return std::nullopt;
}

PlanMemo::PlanSizes sizes_of(const StructuralPlan& plan) {
  return {plan.tag_layouts.size(),         plan.tag_items.size(),    plan.line_breaks.size(),
          plan.expression_rewrites.size(), plan.rewrite_text.size(), plan.protected_ranges.size()};
}

void reserve(StructuralPlan& plan, const PlanMemo::PlanSizes& sizes) {
  plan.tag_layouts.reserve(sizes.tag_layouts);
  plan.tag_items.reserve(sizes.tag_items);
  plan.line_breaks.reserve(sizes.line_breaks);
  plan.expression_rewrites.reserve(sizes.expression_rewrites);
  plan.rewrite_text.reserve(sizes.rewrite_text);
  plan.protected_ranges.reserve(sizes.protected_ranges);
}

// A walk adds at most one tag layout per element of the tree, one item per
// attribute or comment of a start tag, and one trail entry per element and
// expression (templates nested in attribute values add more, rarely).
struct TreeCounts {
  std::size_t elements = 0, tag_items = 0, expressions = 0;
};

// Iterative: the tree may be as deep as the parser allows.
TreeCounts count_tree(const template_parser::Template& tree) {
  TreeCounts counts;
  std::vector<const template_parser::Template*> pending{&tree};
  while (!pending.empty()) {
    const template_parser::Template& t = *pending.back();
    pending.pop_back();
    for (const template_parser::TemplateElement& element : t.elements) {
      if (element.expr()) ++counts.expressions;
      const template_parser::Node* node = element.node();
      if (!node) continue;
      ++counts.elements;
      const template_parser::HtmlStartTag& tag = node->start_tag();
      counts.tag_items += tag.attrs.size() + tag.comments.size();
      if (const auto* with_body = std::get_if<template_parser::NodeWithBody>(&node->v))
        pending.push_back(&with_body->body);
    }
  }
  return counts;
}

// A plan whose lists grew by doubling is held through the next plan of its
// run (and its first through the whole run): its spare room goes.
void trim(StructuralPlan& plan) {
  plan.tag_layouts.shrink_to_fit();
  plan.tag_items.shrink_to_fit();
  plan.line_breaks.shrink_to_fit();
  plan.expression_rewrites.shrink_to_fit();
  plan.rewrite_text.shrink_to_fit();
  plan.protected_ranges.shrink_to_fit();
}

// The edits of one pass over `text` by `plan`.
FormatResult<std::vector<SourceEdit>> plan_pass_edits(std::string_view text, const StructuralPlan& plan) {
  const std::string_view newline = detect_newline(text);
  const ProtectedCover cover(plan.protected_ranges);
  std::vector<SourceEdit> edits;
  for (const auto& b : plan.line_breaks) {
    std::string replacement(b.keeps_break ? std::string_view() : newline);
    if (b.indentation_from == kNoIndentation) {
      replacement.append(b.indent, ' ');
    } else {
      const std::string_view copied =
          b.indentation_from <= text.size() ? text.substr(b.indentation_from, b.indent) : std::string_view();
      if (copied.size() != b.indent || !is_indentation(copied))
        return source_invariant_error(b.start, b.end, "copied indentation is not white space of the source");
      replacement.append(copied);
    }
    if (auto st = push_source_edit(text, cover, edits, b.start, b.end, replacement)) return std::move(*st);
  }
  for (const auto& r : plan.expression_rewrites)
    if (auto st = push_source_edit(text, cover, edits, r.start, r.end, plan.text_of(r))) return std::move(*st);
  for (const auto& layout : plan.tag_layouts)
    if (auto st = layout_start_tag(text, cover, newline, layout, plan.items_of(layout), edits)) return std::move(*st);
  std::stable_sort(edits.begin(), edits.end(), [](const SourceEdit& a, const SourceEdit& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  if (auto st = validate_source_edits(edits)) return std::move(*st);
  return edits;
}

// `python` itself when it already remembers, else a memo over it in `own`.
const PythonBridge& remembering(const PythonBridge& python, std::optional<MemoizedPythonBridge>& own) {
  if (dynamic_cast<const MemoizedPythonBridge*>(&python)) return python;
  return own.emplace(python);
}

// The error of a plan made after the first pass of a run.
FormatterError intermediate_plan_error(const FormatterError& error) {
  return invariant_error("an intermediate formatter pass failed source validation: " + error.message);
}

}  // namespace

FormatterError did_not_converge(std::size_t bound) {
  return invariant_error("formatter did not converge after " + std::to_string(bound) + " passes");
}

FormatterError grew_past_size_cap(std::uint64_t cap) {
  return invariant_error("formatted text would grow past the formatter's size limit of " + std::to_string(cap) +
                         " bytes");
}

FormatResult<StructuralPlan> plan_structural_edits(std::string_view text, const template_parser::Template& parsed,
                                                   const PythonBridge& python, PlanMemo* memo) {
  // Its records hold offsets in 32 bits: a text the parser took fits.
  if (text.size() >= template_parser::grammar::kMaxGrammarInput)
    return invariant_error("the text is too large to plan (4 GiB or more)");
  StructuralPlan plan;
  const TextIndex document(text);
  auto inventory = build_comment_inventory(parsed.comments, document);
  if (!inventory.ok()) return std::move(inventory.error());
  plan.comment_inventory = std::move(inventory.value());
  const bool sized = memo && memo->last_plan_sizes();
  if (sized) {
    memo->trail().begin_plan();
    reserve(plan, *memo->last_plan_sizes());
  } else {
    // A first plan: its largest lists are sized by the tree (each run makes
    // one, at the same time).
    const TreeCounts counts = count_tree(parsed);
    plan.tag_layouts.reserve(counts.elements);
    plan.tag_items.reserve(counts.tag_items);
    if (memo) memo->trail().begin_plan(memo->keeps_walks() ? counts.elements + counts.expressions : 0);
  }
  [[maybe_unused]] const std::size_t replays_before = memo ? memo->replays() : 0;
  LayoutRun run(document, python, plan, memo);
  FormatStatus walked;
  platform::run_with_stack(
      template_parser::format_walk_stack(template_parser::body_depth(parsed), template_parser::text_nesting(text)),
      [&] { walked = walk_document(text, parsed, run); });
  if (walked) return std::move(*walked);
  if (auto st = check_comment_completeness(plan.comment_inventory)) return std::move(*st);
  if (memo) {
    memo->set_last_plan_sizes(sizes_of(plan));
    if (memo->keeps_walks()) memo->trail().end_plan(plan);
  }
  stable_sort_unless_sorted(plan.tag_layouts,
                            [](const StartTagLayout& a, const StartTagLayout& b) { return a.tag_start < b.tag_start; });
  sort_by_start(plan.line_breaks);
  sort_by_start(plan.expression_rewrites);
  plan.protected_ranges = sort_and_merge(std::move(plan.protected_ranges));
  if (!sized) trim(plan);
#ifdef VELTO_CHECK_REPLAY
  if (memo && (memo->replays() > replays_before || memo->trail().replays() > 0))
    abort_unless_walked_alike(plan, text, parsed, python);
#endif
  return plan;
}

template_parser::lang::ProviderHandle pass_text_provider() {
  return template_parser::lang::remembering_python_provider();
}

FormatResult<SharedTemplate> parse_pass_text(const std::string& text,
                                             const template_parser::lang::ProviderHandle& provider) {
  auto parsed = template_parser::parse_template_with(text, provider);
  if (!parsed.ok())
    return invariant_error("an intermediate formatter pass did not reparse: " + parse_error_display(parsed.error()));
  return std::make_shared<const template_parser::Template>(std::move(parsed.value()));
}

PassParser pass_text_parser(template_parser::lang::ProviderHandle provider) {
  return [provider = std::move(provider)](const std::string& text) { return parse_pass_text(text, provider); };
}

FormatRun::FormatRun(const PythonBridge& python, FirstPlanKept first_plan, Walks walks)
    : python_(remembering(python, own_)),
      memo_(PlanMemo::kMemoryBudget, walks == Walks::Replayed),
      first_plan_kept_(first_plan) {}

// The plan of the caller's text, now that a pass changed the text: the
// records that only rendered its edits go.
void FormatRun::keep_first_plan(StructuralPlan plan) {
  if (first_plan_kept_ == FirstPlanKept::None) return;
  if (first_plan_kept_ == FirstPlanKept::Compared) {
    StructuralPlan& kept = end_.first_plan;
    kept.comment_inventory = std::move(plan.comment_inventory);
    kept.protected_ranges = std::move(plan.protected_ranges);
    kept.verbatim_bodies = std::move(plan.verbatim_bodies);
    return;
  }
  end_.first_plan = std::move(plan);
}

FormatStatus FormatRun::begin(std::string_view source, const template_parser::Template& parsed) {
  memo_.set_replaying(false);
  auto first = plan_structural_edits(source, parsed, python_, &memo_);
  memo_.set_replaying(true);
  if (!first.ok()) return std::move(first.error());
  set_first_plan(source.size(), std::move(first.value()));
  // The caller's text is read in place until a pass changes it.
  borrowed_ = source;
  return std::nullopt;
}

void FormatRun::begin_planned(std::string text, StructuralPlan plan) {
  set_first_plan(text.size(), std::move(plan));
  end_.text = std::move(text);
}

void FormatRun::set_first_plan(std::size_t text_size, StructuralPlan plan) {
  end_.final_plan = std::move(plan);
  const StructuralPlan& p = end_.final_plan;
  bound_ = std::min(p.tag_layouts.size() + p.line_breaks.size() + p.expression_rewrites.size() + 2, kMaxFormatPasses);
  size_cap_ = pass_size_cap(text_size);
}

// Each pass fixes what the previous one moved; a plan that keeps moving text
// is stopped by pass count and by size, not left to run quadratic.
FormatStatus FormatRun::step(const PassParser& parse) {
  if (passes_ >= bound_) return did_not_converge(bound_);
  ++passes_;
  const std::string_view text = borrowed_ ? *borrowed_ : std::string_view(end_.text);
  auto edits = plan_pass_edits(text, end_.final_plan);
  if (!edits.ok()) return std::move(edits.error());
  if (edits.value().empty()) return finish();
  if (edited_size(text, edits.value()) > size_cap_) return grew_past_size_cap(size_cap_);
  std::string next = apply_source_edits(text, edits.value());
  if (next == text) return finish();
  const bool follows = memo_.keeps_walks() && memo_.trail().worth_following(text, edits.value());
  // The next text is parsed and planned without the last text and its tree
  // (a plan reads the last plan's records, never its text or tree), nor,
  // unless its trail is followed, the last plan (but for what the run keeps
  // of it): they go first. A failed step ends the run, and nothing reads its
  // text then.
  const bool first_change = !end_.final_tree;
  borrowed_.reset();
  std::string().swap(end_.text);
  end_.final_tree.reset();
  if (!follows) {
    memo_.trail().release();
    if (first_change) keep_first_plan(std::move(end_.final_plan));
    end_.final_plan = {};
  }
  auto reparsed = parse(next);
  if (!reparsed.ok()) return std::move(reparsed.error());
  memo_.reset_replays();
  if (follows) memo_.trail().follow(end_.final_plan, edits.value());
  auto replanned = plan_structural_edits(next, *reparsed.value(), python_, &memo_);
  if (!replanned.ok()) return intermediate_plan_error(replanned.error());
  if (first_change && follows) keep_first_plan(std::move(end_.final_plan));
  end_.final_plan = std::move(replanned.value());
  end_.final_tree = std::move(reparsed.value());
  end_.text = std::move(next);
  return std::nullopt;
}

// The run ends on its current text. A plan that took elements from the last
// plan did not check their spans against this text: those checks run now. Should
// one fail, the text is planned once more in full, which fails where the
// walk would have. (A first plan never replays.)
FormatStatus FormatRun::finish() {
  done_ = true;
  if (borrowed_) end_.text = std::string(*std::exchange(borrowed_, std::nullopt));
  auto status = replan_unless_replays_hold();
  // No plan follows: the walks kept for one go.
  memo_.trail().release();
  return status;
}

FormatStatus FormatRun::replan_unless_replays_hold() {
  if (memo_.replays() == 0 || !end_.final_tree) return std::nullopt;
  if (!check_replayed_spans(TextIndex(end_.text), memo_.replayed())) return std::nullopt;
  memo_.set_replaying(false);
  auto full = plan_structural_edits(end_.text, *end_.final_tree, python_, &memo_);
  memo_.set_replaying(true);
  if (!full.ok()) return intermediate_plan_error(full.error());
  end_.final_plan = std::move(full.value());
  return std::nullopt;
}

FormatResult<FormatPassResult> run_format_passes(std::string_view source, const PythonBridge& python) {
  const auto provider = pass_text_provider();
  auto parsed = template_parser::parse_template_with(source, provider);
  if (!parsed.ok()) return reparse_failure_to_format_error(parsed.error());
  FormatRun run(python);
  if (auto st = run.begin(source, parsed.value())) return std::move(*st);
  const PassParser parse = pass_text_parser(provider);
  while (!run.done())
    if (auto st = run.step(parse)) return std::move(*st);
  return std::move(run.result());
}

FormatResult<std::string> continue_format_passes(std::string text, StructuralPlan plan, const PythonBridge& python) {
  FormatRun run(python, FirstPlanKept::None);
  run.begin_planned(std::move(text), std::move(plan));
  const auto provider = pass_text_provider();
  const PassParser parse = pass_text_parser(provider);
  while (!run.done())
    if (auto st = run.step(parse)) return std::move(*st);
  return std::move(run.result().text);
}

}  // namespace velto::template_formatter
