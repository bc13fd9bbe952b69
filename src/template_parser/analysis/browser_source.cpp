/*
 * Finds the names an expression or statement list uses without declaring them, by parsing it as
 * the body of an async function. The input goes between a fixed prefix and suffix, is parsed as a
 * module and scope-checked, and the tree must then show that it did not break out of that
 * function. Unresolved references are reported at their offsets in the input. A failed check
 * returns the result as it started, with ok still false.
 */
#include "template_parser/analysis/browser_source.h"

#include "js/parser.h"
#include "js/scope.h"

namespace velto::template_parser {

namespace {

// The line feed before the closing bracket ends a trailing line comment: with `a // note` the ")"
// would otherwise be swallowed. Being async lets the input use `await`.
constexpr std::string_view kExpressionPrefix = "async function __velto_browser_expression__() { return (\n";
constexpr std::string_view kExpressionSuffix = "\n); }";
constexpr std::string_view kStatementPrefix = "async function __velto_browser_expression__() {\n";
constexpr std::string_view kStatementSuffix = "\n}";
static_assert(kExpressionPrefix.size() == 57 && kExpressionSuffix.size() == 5);
static_assert(kStatementPrefix.size() == 48 && kStatementSuffix.size() == 2);

// The program must be the wrapper function and nothing else, with the
// wrapper's own brackets matching each other; otherwise the input closed the
// wrapper early and went on at module level.
bool stays_inside_wrapper(const js::Node* program, std::size_t total, BrowserAnalysisMode mode) {
  // In Statement mode `} {` parses, but as a function followed by a block: the count is 2 and the
  // input is refused.
  if (program->count != 1) return false;
  const js::Node* fn = program->kids[0];
  if (fn->kind != js::Kind::FunctionDeclaration || fn->start != 0 || fn->end != total) return false;
  const js::Node* body = fn->kids[2];
  // The body's "{" is the wrapper's: the byte before the line feed that ends the statement prefix.
  if (body->start != kStatementPrefix.size() - 2 || body->end != total) return false;
  if (mode == BrowserAnalysisMode::Statement) return true;
  // `a); (b` makes two statements and stops here; `a) + (b` is a single return, but of a binary
  // expression, so the parenthesis test below refuses it.
  if (body->count != 1) return false;
  const js::Node* ret = body->kids[0];
  if (ret->kind != js::Kind::ReturnStatement || !ret->kids[0]) return false;
  const js::Node* paren = ret->kids[0];
  // "(" of the prefix and ")" of the suffix enclose the input.
  return paren->kind == js::Kind::ParenthesizedExpression && paren->start == kExpressionPrefix.size() - 2 &&
         paren->end == total - kExpressionSuffix.size() + 2;
}

}  // namespace

std::optional<BrowserAnalysisMode> browser_analysis_mode(std::string_view text) {
  if (text == "expression") return BrowserAnalysisMode::Expression;
  if (text == "statement") return BrowserAnalysisMode::Statement;
  return std::nullopt;
}

std::string unknown_browser_mode_message(std::string_view mode) {
  return "unknown browser analysis mode: " + std::string(mode);
}

BrowserAnalysis analyze_browser_source(std::string_view input, BrowserAnalysisMode mode) {
  BrowserAnalysis result;
  bool expression = mode == BrowserAnalysisMode::Expression;
  std::string_view prefix = expression ? kExpressionPrefix : kStatementPrefix;
  std::string_view suffix = expression ? kExpressionSuffix : kStatementSuffix;
  std::string wrapped;
  wrapped.reserve(prefix.size() + input.size() + suffix.size());
  wrapped.append(prefix).append(input).append(suffix);

  auto tree = js::parse_module(wrapped);
  if (tree->failed) return result;
  js::SemanticResult semantic = js::analyze_scopes(*tree);
  if (semantic.error) return result;
  if (!stays_inside_wrapper(tree->program, wrapped.size(), mode)) return result;

  const std::uint64_t p = prefix.size();
  const std::uint64_t n = input.size();
  for (const js::UnresolvedName& name : semantic.model.unresolved) {
    for (const js::Node* ref : name.references) {
      std::uint64_t s = ref->start, e = ref->end;
      // Offsets count from the start of the wrapped text: in Expression mode the `b` of `a + b`
      // lies at 61 to 62 and, less the 57-byte prefix, is reported as 4 to 5.
      if (s < e && s >= p && e <= p + n) result.identifiers.push_back({std::string(name.name), s - p, e - p});
    }
  }
  sort_identifier_ranges(result.identifiers, false);
  result.ok = true;
  return result;
}

}  // namespace velto::template_parser
