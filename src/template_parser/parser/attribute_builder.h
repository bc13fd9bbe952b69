// The attributes of one tag: kinds, refused values, expression values and
// template values parsed as nested templates.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser {

struct BuiltAttributes {
  std::vector<HtmlAttr> attrs;
  std::vector<StaticNamedSlot> slots;
};

// Builds the attributes among `pairs[from..]` (spacing pairs are skipped).
Result<BuiltAttributes> build_attribute(const ParserContext& ctx, GrammarRun& run, const std::vector<PairId>& pairs,
                                        std::size_t from);

struct PlacedExpression {
  std::vector<Token> used_variables;
  std::vector<Comment> comments;
};

// Parses one expression with the context's provider and places what it
// finds. A failure is located at `span` (grammar-input offsets) when given,
// else at the expression token.
Result<PlacedExpression> parse_expression_at(const Token& expr,
                                             std::optional<std::pair<std::uint64_t, std::uint64_t>> span,
                                             const ParserContext& ctx);

// True when a value is markup written without fragment delimiters.
bool is_markup_value(std::string_view value);

TemplateParseError self_closing_tag_name_error(std::string_view source, std::uint64_t base_index, std::uint64_t start,
                                               std::uint64_t end);

}  // namespace velto::template_parser
