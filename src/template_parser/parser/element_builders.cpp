/*
 * Turns grammar pairs into the parts of the tree: comments, tags, texts, expressions and nodes
 * with a body. The tag and expression builders share one path: place the pair's own token in the
 * source, split the inner pairs into comments and the rest, then take the first of the rest as the
 * name or value. That rest lives in `run.scratch_pairs`, which each of them clears before filling,
 * so its contents last only until the next such builder runs on the same `GrammarRun`. Failures
 * come back as a `Status` or `Result`, and the overloads that return a value wrap the ones that
 * build in place.
 */
#include "template_parser/parser/element_builders.h"

#include <memory>
#include <string>

#include "template_parser/parser/attribute_builder.h"
#include "template_parser/parser/special_attributes.h"

namespace velto::template_parser {

namespace {

// The first pair left after the comments are taken out must have one of these rules; both tag
// builders return an error for another one.
constexpr std::initializer_list<Rule> kTagNameRules = {Rule::html_tag_name,          Rule::html_raw_tag_name,
                                                       Rule::html_script_tag_name,   Rule::html_style_tag_name,
                                                       Rule::html_textarea_tag_name, Rule::html_title_tag_name};

// The comments inside a spacing pair (and inside spacing pairs it holds).
Status split_comment_pairs(const ParserContext& ctx, GrammarRun& run, PairId parent, std::vector<Comment>& comments) {
  // Walks depth first, so comments from nested spacing pairs land between their neighbours in
  // source order. Pairs of other rules are passed over, and the first error ends the walk with the
  // earlier comments already appended.
  for (PairId p : run.tree.children(parent)) {
    Rule r = run.rule(p);
    if (r == Rule::template_comment) {
      auto c = build_comment(ctx, run, p);
      if (!c.ok()) return std::move(c.error());
      comments.push_back(std::move(c.value()));
    } else if (r == Rule::spacing || r == Rule::spacing_with_whitespace) {
      if (Status st = split_comment_pairs(ctx, run, p, comments)) return st;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string reserved_name_message(std::string_view name) {
  return "Tag name '" + std::string(name) +
         "' is reserved and cannot be used as a regular HTML tag. Use the special syntax instead.";
}

Result<bool> take_comment_pair(const ParserContext& ctx, GrammarRun& run, PairId p, std::vector<Comment>& comments) {
  Rule r = run.rule(p);
  if (r == Rule::template_element) {
    // At this level a comment comes wrapped in a `template_element`, and only its first child is
    // looked at. An element without children, or with another first child, falls through to
    // `false` and stays with the caller.
    PairId inner = run.tree.first_child(p);
    if (inner != grammar::kNoPair && run.rule(inner) == Rule::template_comment) {
      auto c = build_comment(ctx, run, inner);
      if (!c.ok()) return std::move(c.error());
      comments.push_back(std::move(c.value()));
      return true;
    }
  } else if (r == Rule::spacing || r == Rule::spacing_with_whitespace) {
    if (Status st = split_comment_pairs(ctx, run, p, comments)) return std::move(*st);
    return true;
  }
  return false;
}

Status partition_comment_pairs(const ParserContext& ctx, GrammarRun& run, PairId parent, std::vector<PairId>& rest,
                               std::vector<Comment>& comments) {
  // `rest` and `comments` are appended to, not cleared, so a caller that reuses a list must empty
  // it first.
  for (PairId p : run.tree.children(parent)) {
    auto taken = take_comment_pair(ctx, run, p, comments);
    if (!taken.ok()) return std::move(taken.error());
    if (!taken.value()) rest.push_back(p);
  }
  return std::nullopt;
}

Result<Comment> build_comment(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  Token token = token_from_pair(ctx, run, pair);
  // The opening and closing marks take two bytes each, so in fewer than four bytes they would
  // overlap. For `{# hi #}`, 8 bytes long, the value is bytes 2 to 6, the text ` hi `.
  if (token.content.size() < 4)
    return pair_error(ctx, run, pair, "Invalid comment: too short (" + std::string(token.content) + ")");
  Token value = token_subrange(token, 2, -2);
  return Comment{std::move(token), std::move(value)};
}

Comment build_template_comment(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  Token token = token_from_pair(ctx, run, pair);
  Token value = token;
  // Unlike `build_comment` this cannot return an error: a token shorter than four bytes keeps its
  // whole text as the value. Otherwise content and offsets move together: `{# hi #}` at 10 to 18
  // gives four bytes at 12 to 16.
  if (token.content.size() >= 4) {
    value.content = token.content.sub(2, token.content.size() - 4);
    value.start_index = token.start_index + 2;
    value.end_index = token.end_index - 2;
    // The opening mark is two characters on one line, so only the column moves.
    value.line_col.column += 2;
  }
  return Comment{std::move(token), std::move(value)};
}

Status build_start_tag(const ParserContext& ctx, GrammarRun& run, PairId pair, HtmlStartTag& tag,
                       CompactList<Token>& introduced, std::vector<StaticNamedSlot>& slots) {
  tag.token = token_from_pair(ctx, run, pair);
  std::vector<PairId>& rest = run.scratch_pairs;
  rest.clear();
  std::vector<Comment> comments;
  Status partitioned = partition_comment_pairs(ctx, run, pair, rest, comments);
  // Moved before the status is checked, so the tag also holds the comments found ahead of a
  // failure.
  tag.comments = std::move(comments);
  if (partitioned) return partitioned;
  if (rest.empty()) return pair_error(ctx, run, pair, "html_start_tag should contain html_tag_name");
  PairId name_pair = rest.front();
  if (Status st = expect_rule_one_of(run, name_pair, kTagNameRules)) return st;
  tag.name = token_from_pair(ctx, run, name_pair);
  // Only a name read by the general `html_tag_name` rule is refused; the same text under one of
  // the other name rules passes.
  if (run.rule(name_pair) == Rule::html_tag_name && tag.name.content == "c-raw")
    return pair_error(ctx, run, name_pair, reserved_name_message(tag.name.content));
  // Index 1 skips the name, so the attributes are the remaining pairs. `rest` is still the shared
  // scratch list here and must not be refilled before this call returns.
  auto attrs = build_attribute(ctx, run, rest, 1);
  if (!attrs.ok()) return std::move(attrs.error());
  tag.attrs = std::move(attrs.value().attrs);
  slots = std::move(attrs.value().slots);
  // Needs the finished `tag.attrs`: it reads the attributes, marks the expression ones in place
  // and returns the names that the tag introduces.
  auto found = build_fill_data_binding(tag.name.content, tag.token.start_index, tag.token.end_index, tag.attrs, ctx);
  if (!found.ok()) return std::move(found.error());
  introduced = std::move(found.value());
  tag.is_self_closing = false;
  return std::nullopt;
}

Result<BuiltStartTag> build_start_tag(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  BuiltStartTag out;
  if (Status st = build_start_tag(ctx, run, pair, out.tag, out.introduced, out.slots)) return std::move(*st);
  return out;
}

Status build_end_tag(const ParserContext& ctx, GrammarRun& run, PairId pair, HtmlEndTag& out) {
  out.token = token_from_pair(ctx, run, pair);
  std::vector<PairId>& rest = run.scratch_pairs;
  rest.clear();
  std::vector<Comment> comments;
  Status partitioned = partition_comment_pairs(ctx, run, pair, rest, comments);
  out.comments = std::move(comments);
  if (partitioned) return partitioned;
  // The messages below name the pair's own rule instead of a fixed one.
  const std::string_view rule = grammar::rule_name(run.rule(pair));
  if (rest.empty()) return pair_error(ctx, run, pair, std::string(rule) + " should contain tag name");
  PairId name_pair = rest.front();
  if (Status st = expect_rule_one_of(run, name_pair, kTagNameRules)) return st;
  out.name = token_from_pair(ctx, run, name_pair);
  if (run.rule(name_pair) == Rule::html_tag_name && out.name.content == "c-raw")
    return pair_error(ctx, run, name_pair, reserved_name_message(out.name.content));
  // An end tag holds a name and comments only; the error points at the first pair after the name.
  if (rest.size() > 1) return pair_error(ctx, run, rest[1], std::string(rule) + " must not contain any attributes");
  return std::nullopt;
}

Result<HtmlEndTag> build_end_tag(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  HtmlEndTag out;
  if (Status st = build_end_tag(ctx, run, pair, out)) return std::move(*st);
  return out;
}

Text build_text(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  return Text{token_from_pair(ctx, run, pair)};
}

Status build_expression(const ParserContext& ctx, GrammarRun& run, PairId pair, Expr& out) {
  out.token = token_from_pair(ctx, run, pair);
  std::vector<PairId>& rest = run.scratch_pairs;
  rest.clear();
  // These comments are set aside only to find the value pair. The ones kept in `out.comments` come
  // from `parse_expression_at` below.
  std::vector<Comment> ignored;
  if (Status st = partition_comment_pairs(ctx, run, pair, rest, ignored)) return st;
  if (rest.empty()) return pair_error(ctx, run, pair, "python_expr should contain python_expr");
  PairId value_pair = rest.front();
  out.value = token_from_pair(ctx, run, value_pair);
  // This range counts from the start of the grammar input, while `out.value` is already placed in
  // the complete source; the call takes both.
  const auto& vp = run.pair(value_pair);
  auto parsed = parse_expression_at(out.value, std::pair<std::uint64_t, std::uint64_t>{vp.start, vp.end}, ctx);
  if (!parsed.ok()) return std::move(parsed.error());
  out.used_variables = std::move(parsed.value().used_variables);
  out.comments = std::move(parsed.value().comments);
  return std::nullopt;
}

Node build_node_with_body(HtmlStartTag start_tag, HtmlEndTag end_tag, Template body, CompactList<Token> introduced,
                          CommentList comments) {
  // The used variables are set for the whole tree by the final pass.
  NodeWithBody n;
  n.comments = std::move(comments);
  n.start_tag = std::move(start_tag);
  n.end_tag = std::move(end_tag);
  n.body = std::move(body);
  n.introduced_variables = std::move(introduced);
  n.contains_fills = false;
  return Node{std::move(n)};
}

}  // namespace velto::template_parser
