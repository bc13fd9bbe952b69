/*
 * Turns a Python fragment into a value that can be compared: the comparable form of its syntax
 * tree and one anchor string for each comment. project_python_expression asks the optional memo
 * before it parses, and project_expression_item_text builds on it to give a one-line rendering,
 * which the memo keeps in a second table. Both tables draw on one byte budget.
 */
#include "template_formatter/python_projection.h"

#include "pyast/comparable_form.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/python/python_expression.h"
#include "template_formatter/template_expression.h"

namespace velto::template_formatter {

namespace {

// Writing None or Some(...) keeps a missing neighbour apart from any token's text.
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
    // A comment with no token before it counts as not trailing, whatever its flag says.
    anchor += c.token_before && c.trailing ? "true" : "false";
    anchor += '|';
    anchor_token(anchor, c.token_after);
    value.comments.push_back(std::move(anchor));
  }
  return value;
}

}  // namespace

// The pointer stays good while the memo lives: later insertions do not move the map's elements,
// and nothing is erased.
const PythonValue* PythonProjectionMemo::find(std::string_view fragment) const {
  auto found = kept_.find(fragment);
  return found == kept_.end() ? nullptr : &found->second;
}

// Nothing is evicted. Once an entry does not fit it is simply not kept, and its fragment is
// projected again the next time.
bool PythonProjectionMemo::make_room(std::size_t bytes) {
  if (held_ + bytes > kMemoryBudget) return false;
  held_ += bytes;
  return true;
}

void PythonProjectionMemo::keep(std::string_view fragment, const PythonValue& value) {
  // An estimate of the memory used: a fragment of 100 bytes with a syntax text of 300 and no
  // comments counts as 200 + 300 + 128 = 628.
  std::size_t bytes = 2 * fragment.size() + value.syntax.size() + 128;
  for (const auto& c : value.comments) bytes += c.size() + sizeof c;
  if (make_room(bytes)) kept_.emplace(std::string(fragment), value);
}

const std::string* PythonProjectionMemo::find_item_text(std::string_view fragment) const {
  auto found = item_texts_.find(fragment);
  return found == item_texts_.end() ? nullptr : &found->second;
}

void PythonProjectionMemo::keep_item_text(std::string_view fragment, const std::string& text) {
  if (make_room(2 * fragment.size() + text.size() + 96)) item_texts_.emplace(std::string(fragment), text);
}

ProjectionResult<PythonValue> project_python_expression(std::string_view fragment, std::string_view label,
                                                        PythonProjectionMemo* memo) {
  if (memo)
    if (const PythonValue* kept = memo->find(fragment)) return *kept;
  auto value = project_fresh(fragment, label);
  // The label goes only into errors, so a kept value serves callers with any label.
  if (memo && value.ok()) memo->keep(fragment, value.value());
  return value;
}

ProjectionResult<std::string> project_expression_item_text(std::string_view fragment, PythonProjectionMemo* memo) {
  if (memo)
    if (const std::string* kept = memo->find_item_text(fragment)) return *kept;
  // The memo is handed on, so the projection itself is kept too, for callers that want the value
  // and not its rendering.
  auto python = project_python_expression(fragment, "template expression", memo);
  if (!python.ok()) return std::move(python.error());
  std::string text = render_projection(ValueProjection{std::move(python.value())}, RenderStyle::OneLine);
  if (memo) memo->keep_item_text(fragment, text);
  return text;
}

}  // namespace velto::template_formatter
