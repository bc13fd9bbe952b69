// Attributes whose meaning depends on their tag: `<c-fill>` data bindings,
// `c-for` loop clauses, `cond` conditions and the `c-bind` refusal.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser {

// Changes the attributes in place; returns the variables the tag introduces.
Result<std::vector<Token>> build_fill_data_binding(std::string_view tag_name, std::uint64_t tag_start,
                                                   std::uint64_t tag_end, std::vector<HtmlAttr>& attrs,
                                                   const ParserContext& ctx);

struct LoopClause {
  std::vector<Token> targets;
  std::vector<Token> reads;
};
Result<LoopClause> parse_each_attribute(const Token& clause, const ParserContext& ctx);
// As above; `breaks_clause_rule` tells a clause that is valid Python but
// breaks a rule of the expression sandbox, or binds one name twice, from
// one that does not parse.
struct LoopClauseAttempt {
  Result<LoopClause> clause;
  bool breaks_clause_rule = false;
};
LoopClauseAttempt try_each_attribute(const Token& clause, const ParserContext& ctx);

Status check_fill_data_identifier(const Token& name, std::string_view source);

}  // namespace velto::template_parser
