#include "template_formatter/format_driver.h"

#include <algorithm>

#include "template_formatter/document_projection.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/memoized_python_bridge.h"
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
  // 1. First run. Its parse of the source serves the contract stage; its
  // parse and plan of the final text are the reparse and the output plan;
  // what it learnt of the Python formatter serves the second pass. The
  // reproduction parses, plans and asks the Python formatter afresh.
  auto source_tree = template_parser::parse_template(source);
  if (!source_tree.ok()) return reparse_failure_to_format_error(source_tree.error());
  const MemoizedPythonBridge memo(python);
  auto first = run_format_passes(source, source_tree.value(), memo);
  if (!first.ok()) return std::move(first.error());
  std::string formatted = std::move(first.value().text);
  const StructuralPlan first_plan = std::move(first.value().first_plan);

  // 2. Reproduction.
  {
    auto again = run_format_passes(source, python);
    if (!again.ok())
      return invariant_error("formatter could not reproduce its edit plan during verification: " +
                             again.error().message);
    if (again.value().text != formatted)
      return invariant_error("formatted template does not match the deterministic structural edit plan");
  }

  // 3. Contract, on the parse of the formatted text that ended the first
  // run (the source's own when no pass changed it).
  {
    const template_parser::Template& output_tree =
        first.value().final_tree ? *first.value().final_tree : source_tree.value();
    auto before = project_document(source, source_tree.value());
    if (!before.ok()) return contract_error(before.error());
    auto after = project_document(formatted, output_tree);
    if (!after.ok()) return contract_error(after.error());
    if (auto st = compare_contracts(before.value(), after.value())) return std::move(*st);
  }
  // The syntax trees are done with; the plans stay.
  first.value().final_tree.reset();
  source_tree = template_parser::Template{};

  // 4. Reparse: the first run parsed the formatted text. 5. Output plan: the
  // plan of that parse, which ended the first run.
  StructuralPlan& out_plan = first.value().final_plan;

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
  // output plan.
  auto second = continue_format_passes(formatted, std::move(out_plan), memo);
  if (!second.ok()) return invariant_error("formatted template failed its second pass: " + second.error().message);
  if (second.value() != formatted) return invariant_error("formatted template was not byte-idempotent");

  return formatted;
}

}  // namespace velto::template_formatter
