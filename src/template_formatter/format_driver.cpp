#include "template_formatter/format_driver.h"

#include <algorithm>

#include "template_formatter/document_projection.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/projection_spans.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {

namespace {

FormatterError contract_error(const ProjectionError& error) {
  return invariant_error("formatted template changed the structural layout contract: " + error.display());
}

FormatStatus compare_contracts(const DocumentProjection& before, const DocumentProjection& after) {
  if (before == after) return std::nullopt;
  return contract_error(ProjectionError::changed(render_projection(before, RenderStyle::MultiLine, kMismatchRenderCap),
                                                 render_projection(after, RenderStyle::MultiLine, kMismatchRenderCap)));
}

}  // namespace

std::vector<std::pair<CommentKind, std::string>> canonical_comment_inventory(const CommentInventory& inventory) {
  std::vector<std::pair<CommentKind, std::string>> out;
  for (const auto& [key, entry] : inventory)
    if (entry.kind == CommentKind::TemplateComment || entry.kind == CommentKind::MarkupComment)
      out.emplace_back(entry.kind, entry.content);
  std::sort(out.begin(), out.end());
  return out;
}

FormatResult<std::vector<std::string>> collect_protected_bytes(const std::vector<ProtectedRange>& ranges,
                                                               std::string_view text) {
  std::vector<std::string> out;
  out.reserve(ranges.size());
  for (const ProtectedRange& r : ranges) {
    if (!is_char_span(text, r.start, r.end))
      return source_invariant_error(r.start, r.end, "protected formatter range is not valid UTF-8 source");
    out.emplace_back(text.substr(r.start, r.end - r.start));
  }
  return out;
}

FormatStatus check_layout_contract(std::string_view source, std::string_view formatted) {
  auto before = build_contract_projection(source);
  if (!before.ok()) return contract_error(before.error());
  auto after = build_contract_projection(formatted);
  if (!after.ok()) return contract_error(after.error());
  return compare_contracts(before.value(), after.value());
}

FormatterError output_reparse_error(const template_parser::TemplateParseError& error) {
  return invariant_error("formatted template did not reparse: " + parse_error_display(error));
}

FormatResult<std::string> format_and_verify(std::string_view source, const PythonBridge& python) {
  // 1. First run. Its parse of the source also serves the contract stage.
  auto source_tree = template_parser::parse_template(source);
  if (!source_tree.ok()) return reparse_failure_to_format_error(source_tree.error());
  auto first = run_format_passes(source, source_tree.value(), python);
  if (!first.ok()) return std::move(first.error());
  std::string formatted = std::move(first.value().text);
  const StructuralPlan first_plan = std::move(first.value().first_plan);

  // 2. Reproduction: a run of its own, from a parse of its own.
  {
    auto again = run_format_passes(source, python);
    if (!again.ok())
      return invariant_error("formatter could not reproduce its edit plan during verification: " +
                             again.error().message);
    if (again.value().text != formatted)
      return invariant_error("formatted template does not match the deterministic structural edit plan");
  }

  // 3. Contract. The parse of the formatted text made here is also the
  // reparse of stage 4.
  auto reparsed = [&]() -> FormatResult<template_parser::Template> {
    auto before = project_document(source, source_tree.value());
    if (!before.ok()) return contract_error(before.error());
    auto tree = template_parser::parse_template(formatted);
    if (!tree.ok()) return contract_error(ProjectionError::parse_failed(parse_error_display(tree.error())));
    auto after = project_document(formatted, tree.value());
    if (!after.ok()) return contract_error(after.error());
    if (auto st = compare_contracts(before.value(), after.value())) return std::move(*st);
    return std::move(tree.value());
  }();
  if (!reparsed.ok()) return std::move(reparsed.error());
  source_tree = template_parser::Template{};

  // 4. Reparse (done above: the contract stage refuses text that does not
  // parse), 5. output plan.
  auto output_plan = plan_structural_edits(formatted, reparsed.value(), python);
  if (!output_plan.ok()) return std::move(output_plan.error());
  StructuralPlan& out_plan = output_plan.value();

  // 6. Comment inventory.
  if (canonical_comment_inventory(first_plan.comment_inventory) !=
      canonical_comment_inventory(out_plan.comment_inventory))
    return invariant_error("formatted template changed the canonical markup comment inventory");

  // 7. Protected bytes.
  auto protected_before = collect_protected_bytes(first_plan.protected_ranges, source);
  if (!protected_before.ok()) return std::move(protected_before.error());
  auto protected_after = collect_protected_bytes(out_plan.protected_ranges, formatted);
  if (!protected_after.ok()) return std::move(protected_after.error());
  if (protected_before.value() != protected_after.value())
    return invariant_error("formatted template changed protected suppression bytes");

  // 8. Verbatim bodies.
  if (first_plan.verbatim_bodies != out_plan.verbatim_bodies)
    return invariant_error("formatted template changed a verbatim body");

  // 9. Second pass: a run on the formatted text, whose first plan is the
  // output plan just made of that same text.
  auto second = continue_format_passes(formatted, std::move(out_plan), python);
  if (!second.ok()) return invariant_error("formatted template failed its second pass: " + second.error().message);
  if (second.value() != formatted) return invariant_error("formatted template was not byte-idempotent");

  return formatted;
}

}  // namespace velto::template_formatter
