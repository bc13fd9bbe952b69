#include "template_formatter/python_projection.h"

#include "pyast/fragment.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/python/python_expression.h"
#include "template_formatter/python_comparable_form.h"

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

}  // namespace

ProjectionResult<PythonValue> project_python_expression(std::string_view fragment, std::string_view label) {
  pyast::ParseOutcome parsed = pyast::parse_fragment(fragment);
  if (!parsed.ok) return ProjectionError::python_projection_failed(label, parsed.error.display());
  PythonValue value;
  value.syntax = comparable_form_text(parsed.parsed.body);
  // Anchors: text | previous token | same line as it | next token.
  for (const ExpressionComment& c : collect_expression_comments(parsed.parsed.source, parsed.parsed.tokens)) {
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

}  // namespace velto::template_formatter
