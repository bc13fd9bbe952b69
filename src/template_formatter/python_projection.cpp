#include "template_formatter/python_projection.h"

#include "pyast/comparable_form.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/python/python_expression.h"
#include "template_formatter/template_expression.h"

namespace velto::template_formatter {

namespace {

void anchor_token(std::string& out, const std::optional<std::string>& description) {
  if (!description) {
    out += "None";
    return;
  }
  out += "Some(";
  out += render_quoted_text(*description);
  out += ')';
}

ProjectionResult<PythonValue> project_fresh(std::string_view fragment, std::string_view label) {
  // Projected as templates read it; added parentheses take no part in the
  // anchors.
  TemplateExpression parsed = parse_template_expression(fragment);
  if (!parsed.outcome.ok) return ProjectionError::python_projection_failed(label, parsed.outcome.error.display());
  PythonValue value;
  value.syntax = pyast::comparable_form(parsed.outcome.parsed.body);
  // Anchors: text | previous token | same line as it | next token.
  for (const ExpressionComment& c : collect_expression_comments(parsed.outcome.parsed.source, parsed.tokens())) {
    std::string anchor = c.text;
    anchor += '|';
    anchor_token(anchor, c.token_before);
    anchor += '|';
    anchor += c.token_before && c.trailing ? "true" : "false";
    anchor += '|';
    anchor_token(anchor, c.token_after);
    value.comments.push_back(std::move(anchor));
  }
  return value;
}

}  // namespace

const PythonValue* PythonProjectionMemo::find(std::string_view fragment) const {
  auto found = kept_.find(fragment);
  return found == kept_.end() ? nullptr : &found->second;
}

void PythonProjectionMemo::keep(std::string_view fragment, const PythonValue& value) {
  std::size_t bytes = 2 * fragment.size() + value.syntax.size() + 128;
  for (const auto& c : value.comments) bytes += c.size() + sizeof c;
  if (held_ + bytes > kMemoryBudget) return;
  held_ += bytes;
  kept_.emplace(std::string(fragment), value);
}

ProjectionResult<PythonValue> project_python_expression(std::string_view fragment, std::string_view label,
                                                        PythonProjectionMemo* memo) {
  if (memo)
    if (const PythonValue* kept = memo->find(fragment)) return *kept;
  auto value = project_fresh(fragment, label);
  if (memo && value.ok()) memo->keep(fragment, value.value());
  return value;
}

}  // namespace velto::template_formatter
