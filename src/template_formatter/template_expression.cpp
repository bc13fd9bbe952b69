/*
 * Parses a template's Python expression as written and, only if that fails, once more inside added
 * parentheses. The second result counts only if those parentheses pair with each other; otherwise
 * the first attempt's error is returned with an empty token range.
 */
#include "template_formatter/template_expression.h"

#include <string>

#include "pyast/fragment.h"

namespace velto::template_formatter {

namespace {

bool opens(const pyast::Token& t) {
  return t.kind == pyast::TokenKind::Op &&
         (t.op == pyast::Op::LPar || t.op == pyast::Op::LSqb || t.op == pyast::Op::LBrace);
}
bool closes(const pyast::Token& t) {
  return t.kind == pyast::TokenKind::Op &&
         (t.op == pyast::Op::RPar || t.op == pyast::Op::RSqb || t.op == pyast::Op::RBrace);
}

}  // namespace

TemplateExpression parse_template_expression(std::string_view text) {
  TemplateExpression out;
  out.outcome = pyast::parse_fragment(text);
  if (out.outcome.ok) {
    out.end_token = out.outcome.parsed.tokens.size();
    return out;
  }
  std::string wrapped = "(\n";
  wrapped.append(text);
  // The line break keeps a trailing Python comment from hiding the added parenthesis.
  wrapped.append("\n)");
  pyast::ParseOutcome inside = pyast::parse_expression(wrapped);
  if (!inside.ok) return out;
  // The added "(" (the first token) must close at the added ")" (the last
  // closing bracket), not earlier.
  const auto& tokens = inside.parsed.tokens;
  std::size_t last_close = tokens.size();
  while (last_close > 0 && !closes(tokens[last_close - 1])) --last_close;
  if (tokens.empty() || !opens(tokens[0]) || last_close == 0) return out;
  long depth = 0;
  for (std::size_t i = 1; i + 1 < last_close; ++i) {
    if (opens(tokens[i])) ++depth;
    // For `a) + (b` the first `)` takes depth to -1: it would close the added parenthesis early.
    if (closes(tokens[i]) && --depth < 0) return out;
  }
  // `tokens` refers into `inside` and must not be read after this move.
  out.outcome = std::move(inside);
  out.in_parentheses = true;
  out.first_token = 1;
  // For `a` the tokens begin `(`, `a`, `)`: last_close is 3, so the range is [1, 2).
  out.end_token = last_close - 1;
  return out;
}

}  // namespace velto::template_formatter
