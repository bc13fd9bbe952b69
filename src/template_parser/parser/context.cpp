/*
 * Ties the positions of one grammar run to the complete source. Tokens get their offsets, lines
 * and columns shifted by the context's bases, and can then be narrowed, moved or turned into
 * located errors. A nested template is parsed with a child context whose bases come from the token
 * that holds its text. Parent and child share the variable map, so variables stored under an
 * attribute's span can be collected from either.
 */
#include "template_parser/parser/context.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "template_parser/parser/build_template.h"
#include "template_parser/tag_names.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace velto::template_parser {

// Works on a const context because the map lies behind a pointer. The key must be the exact span
// of the attribute's token, as collect_into looks it up by that; a second store for a span
// replaces the first.
void ParserContext::store_variables(std::uint64_t start, std::uint64_t end, std::vector<Token> variables) const {
  (*variable_spans)[{start, end}] = std::move(variables);
}

namespace {

// Goes depth first: a node's introduced variables, then those stored for its attributes, then its
// body's. Duplicates are kept.
void collect_into(const ParserContext& ctx, const std::vector<TemplateElement>& elements, std::vector<Token>& out) {
  for (const auto& element : elements) {
    const auto* node = element.node();
    if (!node) continue;
    const auto& introduced = node->introduced_variables();
    out.insert(out.end(), introduced.begin(), introduced.end());
    for (const auto& attr : node->start_tag().attrs) {
      auto it = ctx.variable_spans->find({attr.token.start_index, attr.token.end_index});
      if (it != ctx.variable_spans->end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    if (const auto* wb = std::get_if<NodeWithBody>(&node->v)) collect_into(ctx, wb->body.elements, out);
  }
}

}  // namespace

std::vector<Token> ParserContext::collect_variables(const std::vector<TemplateElement>& elements) const {
  std::vector<Token> out;
  collect_into(*this, elements, out);
  return out;
}

Token token_from_pair(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  const auto& p = run.pair(pair);
  Token t;
  t.content = ctx.source.view_of(run.text.substr(p.start, p.end - p.start));
  t.start_index = p.start + ctx.base_index;
  t.end_index = p.end + ctx.base_index;
  t.line_col = run.lines.at(p.start);
  if (t.line_col.line == 1) t.line_col.column += ctx.base_column;
  t.line_col.line += ctx.base_line;
  return t;
}

void place_in(Token& token, const Token& base) {
  token.start_index += base.start_index;
  token.end_index += base.start_index;
  if (token.line_col.line == 1) token.line_col.column += base.line_col.column - 1;
  token.line_col.line += base.line_col.line - 1;
}

// Cuts `s` bytes off the front and changes the length by `d` at the end. A five-byte `"abc"` with
// 1 and -1 becomes abc, one byte in from both sides. Arguments that do not fit return the token
// unchanged.
Token token_subrange(Token token, std::int64_t s, std::int64_t d) {
  const auto len = static_cast<std::int64_t>(token.content.size());
  if (s < 0) return token;
  // Only guards the addition against overflow. Any positive `d` is refused below anyway, because
  // the end would lie past the content.
  if ((d > 0 && len > std::numeric_limits<std::int64_t>::max() - d)) return token;
  const std::int64_t e = len + d;
  if (e < s || e > len) return token;
  const auto su = static_cast<std::size_t>(s), eu = static_cast<std::size_t>(e);
  if (!utf8::is_char_boundary(token.content, su) || !utf8::is_char_boundary(token.content, eu)) return token;
  if (token.start_index > kMaxTokenPosition - eu) return token;
  std::size_t i = 0;
  // Columns count characters while offsets count bytes: skipping a two-byte character moves the
  // column by one and the start by two. decode advances `i`.
  while (i < su) {
    char32_t c = utf8::decode(token.content, i);
    if (c == '\n') {
      ++token.line_col.line;
      token.line_col.column = 1;
    } else {
      ++token.line_col.column;
    }
  }
  const std::uint64_t old_start = token.start_index;
  token.end_index = old_start + eu;
  token.start_index = old_start + su;
  token.content = token.content.sub(su, eu - su);
  return token;
}

TemplateParseError span_error(std::string_view source, std::uint64_t base_index, std::uint64_t start, std::uint64_t end,
                              std::string message) {
  // The sums stop at the largest value and do not wrap round, so an excessive offset fails the
  // range check below and gives an error without a span.
  const std::uint64_t s = saturating_add(base_index, start);
  const std::uint64_t e = saturating_add(base_index, end);
  if (s <= e && e <= source.size() && utf8::is_char_boundary(source, static_cast<std::size_t>(s)) &&
      utf8::is_char_boundary(source, static_cast<std::size_t>(e)))
    return grammar_error_span(source, s, e, std::move(message));
  return value_error(std::move(message));
}

TemplateParseError pair_error(const ParserContext& ctx, const GrammarRun& run, PairId pair, std::string message) {
  const auto& p = run.pair(pair);
  return span_error(ctx.src(), ctx.base_index, p.start, p.end, std::move(message));
}

Status expect_rule(const GrammarRun& run, PairId pair, Rule expected) {
  if (run.rule(pair) == expected) return std::nullopt;
  const auto& p = run.pair(pair);
  return grammar_error_span(run.text, p.start, p.end,
                            "Expected " + std::string(grammar::rule_name(expected)) + ", got " +
                                std::string(grammar::rule_name(run.rule(pair))));
}

Status expect_rule_one_of(const GrammarRun& run, PairId pair, std::initializer_list<Rule> expected) {
  if (std::find(expected.begin(), expected.end(), run.rule(pair)) != expected.end()) return std::nullopt;
  std::string list = "[";
  bool first = true;
  for (Rule r : expected) {
    if (!first) list += ", ";
    first = false;
    list += grammar::rule_name(r);
  }
  list += "]";
  const auto& p = run.pair(pair);
  return grammar_error_span(run.text, p.start, p.end,
                            "Expected one of " + list + ", got " + std::string(grammar::rule_name(run.rule(pair))));
}

Result<PairId> expect_comment_content(const GrammarRun& run, PairId comment) {
  PairId inner = run.tree.first_child(comment);
  if (inner == grammar::kNoPair) {
    const auto& p = run.pair(comment);
    return grammar_error_span(run.text, p.start, p.end, "pair html_comment should contain a pair html_comment_content");
  }
  if (Status st = expect_rule(run, inner, Rule::html_comment_content)) return std::move(*st);
  return inner;
}

std::optional<FragmentSplit> split_fragment_value(std::string_view value) {
  const std::size_t lead = white_space::leading_bytes(value);
  std::string_view trimmed = white_space::trim(value);
  // Five bytes are the two delimiters together, so the subtraction below cannot wrap, and `<></>`
  // gives an empty inner text. For `  <>hi</>` the inner text is hi, from 4 to 6 in the untrimmed
  // value.
  if (trimmed.size() < 5 || trimmed.substr(0, 2) != "<>" || trimmed.substr(trimmed.size() - 3) != "</>")
    return std::nullopt;
  FragmentSplit split;
  split.inner = trimmed.substr(2, trimmed.size() - 5);
  split.start = lead + 2;
  split.end = split.start + split.inner.size();
  return split;
}

Result<Template> parse_nested_template(const Token& nested, const ParserContext& parent) {
  // Bounds the recursion through build_template_ast before another level starts.
  if (parent.nesting + 1 > kMaxTemplateNesting)
    return span_error(parent.src(), 0, nested.start_index, nested.end_index,
                      "Templates in attribute values are nested too deeply (more than " +
                          std::to_string(kMaxTemplateNesting) + " levels)");
  ParserContext child;
  child.tag_rules = parent.tag_rules;
  child.provider = parent.provider;
  child.source = parent.source;
  child.oversized = parent.oversized;
  child.variable_spans = parent.variable_spans;
  child.base_index = nested.start_index;
  child.base_line = nested.line_col.line - 1;
  child.base_column = nested.line_col.column - 1;
  child.nesting = parent.nesting + 1;
  return build_template_ast(nested.content, child);
}

// Looks at `from` itself first and then at its later siblings under `parent`; a `from` of kNoPair
// finds nothing.
PairId find_tag_name_pair(const GrammarRun& run, PairId parent, PairId from) {
  for (PairId p = from; p != grammar::kNoPair; p = run.tree.next_sibling(parent, p))
    if (run.rule(p) == Rule::html_tag_name) return p;
  return grammar::kNoPair;
}

}  // namespace velto::template_parser
