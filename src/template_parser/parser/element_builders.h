// Builders of comments, tags, texts, expressions and nodes from grammar
// pairs, and the variable bookkeeping of finished trees.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/checks/use_log.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser {

// Takes the `{# #}` comments out of the inner pairs of `parent` (also out of
// spacing pairs); the other pairs come back in order.
// Takes a `{# #}` comment pair, or the comments of a spacing pair, into
// `comments`; false for any other pair.
Result<bool> take_comment_pair(const ParserContext& ctx, GrammarRun& run, PairId p, std::vector<Comment>& comments);
Status partition_comment_pairs(const ParserContext& ctx, GrammarRun& run, PairId parent, std::vector<PairId>& rest,
                               std::vector<Comment>& comments);

Result<Comment> build_comment(const ParserContext& ctx, GrammarRun& run, PairId pair);
Comment build_template_comment(const ParserContext& ctx, GrammarRun& run, PairId pair);

struct BuiltStartTag {
  HtmlStartTag tag;
  CompactList<Token> introduced;
  std::vector<StaticNamedSlot> slots;
};
// The refusal of a reserved name written as an ordinary tag.
std::string reserved_name_message(std::string_view name);
Result<BuiltStartTag> build_start_tag(const ParserContext& ctx, GrammarRun& run, PairId pair);
// The same, built in place: into a node's own start tag and lists.
Status build_start_tag(const ParserContext& ctx, GrammarRun& run, PairId pair, HtmlStartTag& tag,
                       CompactList<Token>& introduced, std::vector<StaticNamedSlot>& slots);
Result<HtmlEndTag> build_end_tag(const ParserContext& ctx, GrammarRun& run, PairId pair);
Status build_end_tag(const ParserContext& ctx, GrammarRun& run, PairId pair, HtmlEndTag& out);
Text build_text(const ParserContext& ctx, GrammarRun& run, PairId pair);
// Builds the expression in place, into its box in the tree.
Status build_expression(const ParserContext& ctx, GrammarRun& run, PairId pair, Expr& out);

// `comments`: the node's own and every comment inside it.
Node build_node_with_body(HtmlStartTag start_tag, HtmlEndTag end_tag, Template body, CompactList<Token> introduced,
                          CommentList comments);

}  // namespace velto::template_parser
