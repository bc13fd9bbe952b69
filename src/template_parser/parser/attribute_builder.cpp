/*
 * Turns the attribute pairs of a parsed tag into HtmlAttr records and decides for each whether it
 * is static, metadata, an expression or a nested template. The kind follows from the key and then,
 * for a `c-` key with a value, from the shape of the value: fragment or markup is parsed as a
 * template, anything else goes to the language provider. Provider results carry positions relative
 * to the text asked about, so they are placed against the value's token before they are stored.
 * Named slots found in template values are gathered in one list beside the attributes. The first
 * error ends the build and is returned instead of a partial list.
 */
#include "template_parser/parser/attribute_builder.h"

#include <string>

#include "template_parser/grammar/run_grammar.h"
#include "template_parser/parser/build_template.h"
#include "template_parser/parser/special_attributes.h"
#include "template_parser/tag_names.h"
#include "text/white_space.h"

namespace velto::template_parser {

namespace {

// A comment holds two tokens with positions of their own, so both have to be shifted; moving one
// alone would leave the comment and its text pointing at different places.
void place_comment(Comment& c, const Token& base) {
  place_in(c.token, base);
  place_in(c.value, base);
}

bool starts_with_c_dash(std::string_view key) { return key.size() >= 2 && key[0] == 'c' && key[1] == '-'; }

// The span shows the run's own offsets, without the context's base index, so for a nested template
// it does not count from the start of the source.
std::string debug_pair(const GrammarRun& run, PairId p) {
  const auto& pair = run.pair(p);
  return "Pair { rule: " + std::string(grammar::rule_name(pair.rule)) + ", span: " + std::to_string(pair.start) + ".." +
         std::to_string(pair.end) + " }";
}

// The provider's reads of one expression, placed in the template; a
// failure is the provider's refusal, not yet located.
lang::ProviderResult<PlacedExpression> place_expression(const Token& expr, const ParserContext& ctx) {
  // The provider sees only the expression's text and counts from its start; each token it returns
  // goes through place_in with `expr` before the result leaves this function.
  auto parsed = ctx.provider->parse_expression_in(expr.content);
  if (!parsed.ok()) return std::move(parsed.error());
  auto& result = parsed.value();
  PlacedExpression out;
  out.used_variables = std::move(result.used_variables);
  for (auto& t : out.used_variables) place_in(t, expr);
  out.comments = std::move(result.comments);
  for (auto& c : out.comments) place_comment(c, expr);
  return out;
}

// The error of an expression the provider refused: located at `span`
// (grammar-input offsets) when given, else at the expression token.
TemplateParseError expression_error(const Token& expr, std::optional<std::pair<std::uint64_t, std::uint64_t>> span,
                                    const ParserContext& ctx, const lang::ProviderMessage& refusal) {
  std::string message = "Failed to parse expression: " + refusal.text;
  // A given span still needs the base index added. The token's indexes in the fallback below
  // already count from the start of the source, hence the 0 there; adding the base again would
  // shift the error.
  if (span) return span_error(ctx.src(), ctx.base_index, span->first, span->second, std::move(message));
  return span_error(ctx.src(), 0, expr.start_index, expr.end_index, std::move(message));
}

// The comments of a loop clause, found by parsing it the way the provider
// reads clauses: inside a generator expression.
std::vector<Comment> clause_comments(const Token& clause, const ParserContext& ctx) {
  // Without a "#" there is none to find, and the wrapped clause is no
  // simple expression: it would take the sandbox's whole rewrite.
  if (clause.content.view().find('#') == std::string_view::npos) return {};
  // The prefix is 10 bytes long, so in "x in xs # all" the "#" at 8 is found at 18 in the wrapped
  // text, and unwrap takes it back to 8.
  constexpr std::string_view kPrefix = "(None for ";
  std::string wrapped(kPrefix);
  wrapped += clause.content;
  // The line break ends a trailing "#" comment; without it the comment would swallow the closing
  // bracket and the parse would fail.
  wrapped += "\n)";
  std::vector<Comment> out;
  auto parsed = ctx.provider->parse_expression(wrapped);
  // A failure here costs only the comments: the caller has already accepted the clause, so no
  // error is raised.
  if (!parsed.ok()) return out;
  lang::ParsedExpression* result = &parsed.value();
  auto unwrap = [&](Token& t) {
    t.start_index -= kPrefix.size();
    t.end_index -= kPrefix.size();
    // Only the first line carries the prefix. Later lines start inside the clause's own text, and
    // their columns are right as they stand.
    if (t.line_col.line == 1) t.line_col.column -= kPrefix.size();
    place_in(t, clause);
  };
  for (auto& c : result->comments) {
    // Keeps the subtraction in unwrap from going below zero for a token that starts inside the
    // prefix.
    if (c.token.start_index < kPrefix.size() || c.value.start_index < kPrefix.size()) continue;
    unwrap(c.token);
    unwrap(c.value);
    out.push_back(std::move(c));
  }
  return out;
}

// A `c-for` value that is no plain expression may still be a loop clause
// ("x in xs if x.ok"), as `<c-for each>` accepts; the tag's special
// attributes parse it again for its loop targets. A clause that parses but
// breaks a sandbox rule or binds a name twice answers with the clause's own
// refusal: the expression's error would only tell how the text fails as an
// expression.
std::optional<Status> build_loop_clause_value(const ParserContext& ctx, HtmlAttr& attr) {
  const Token& inner = *attr.inner_value;
  auto attempt = try_each_attribute(inner, ctx);
  if (!attempt.clause.ok()) {
    // Three outcomes are told apart: a refusal to report, an empty optional when the text is no
    // clause at all, and a filled optional holding an empty Status for success.
    if (attempt.breaks_clause_rule) return Status(std::move(attempt.clause.error()));
    return std::nullopt;
  }
  attr.kind = HtmlAttrKind::Expression;
  attr.used_variables = std::move(attempt.clause.value().reads);
  attr.comments = clause_comments(inner, ctx);
  // The explicit Status matters: a bare nullopt would read as "not a clause", and the caller would
  // report the expression's error for a value that was accepted.
  return Status(std::nullopt);
}

// Values of `c-` attributes: an expression, or a template (fragment or markup).
Status build_c_value(const ParserContext& ctx, HtmlAttr& attr, std::vector<StaticNamedSlot>& slots) {
  // Needs inner_value to be set; build_attribute calls this only for an attribute with a value.
  const Token& inner = *attr.inner_value;
  auto fragment = split_fragment_value(inner.content);
  const bool markup = !fragment && is_markup_value(inner.content);
  if (!fragment && !markup) {
    // A loop clause fails as an expression: the failure is located (which
    // counts lines from the start of the text) only once the clause fails too.
    auto parsed = place_expression(inner, ctx);
    if (!parsed.ok()) {
      if (attr.key.content == "c-for")
        if (auto clause = build_loop_clause_value(ctx, attr)) return std::move(*clause);
      return expression_error(inner, std::nullopt, ctx, parsed.error());
    }
    attr.kind = HtmlAttrKind::Expression;
    attr.used_variables = std::move(parsed.value().used_variables);
    attr.comments = std::move(parsed.value().comments);
    return std::nullopt;
  }
  const TokenText& key = attr.key.content;
  // Reached only by template values, since expressions have returned above. These keys need a
  // condition or a clause, which a template cannot give.
  if (key == "c-if" || key == "c-elif")
    return span_error(ctx.src(), 0, attr.token.start_index, attr.token.end_index,
                      "'" + std::string(key) + "' condition must be an expression; template values are not allowed.");
  if (key == "c-for")
    return span_error(ctx.src(), 0, attr.token.start_index, attr.token.end_index,
                      "'c-for' must contain a for-loop clause expression; template values are not allowed.");
  Token nested = inner;
  if (fragment) {
    // The end is passed as a distance back from the end of the content: a fragment at 2..17 in 20
    // bytes gives 2 and -3.
    nested = token_subrange(inner, static_cast<std::int64_t>(fragment->start),
                            static_cast<std::int64_t>(fragment->end) - static_cast<std::int64_t>(inner.content.size()));
  }
  auto t = parse_nested_template(nested, ctx);
  if (!t.ok()) return std::move(t.error());
  Template& tmpl = t.value();
  // The nested template's variables are stored under the span of the whole attribute, not of its
  // value. The tree itself is not kept on the attribute; only its comments, used variables and
  // slots go on.
  ctx.store_variables(attr.token.start_index, attr.token.end_index, ctx.collect_variables(tmpl.elements));
  attr.comments = tmpl.comments.to_vector();
  attr.used_variables = tmpl.used_variables.to_vector();
  // Appended, because the list is shared by all attributes of the tag and may already hold slots
  // from earlier ones.
  slots.insert(slots.end(), tmpl.slots.begin(), tmpl.slots.end());
  attr.kind = HtmlAttrKind::Template;
  return std::nullopt;
}

}  // namespace

// Pairs before `from` are not looked at. From there on, only spacing and html_attribute are
// accepted; any other rule is an error.
Result<BuiltAttributes> build_attribute(const ParserContext& ctx, GrammarRun& run, const std::vector<PairId>& pairs,
                                        std::size_t from) {
  BuiltAttributes out;
  std::size_t count = 0;  // the list is sized once: a tree keeps it
  for (std::size_t i = from; i < pairs.size(); ++i) count += run.rule(pairs[i]) == Rule::html_attribute;
  out.attrs.reserve(count);
  for (std::size_t i = from; i < pairs.size(); ++i) {
    PairId pair = pairs[i];
    Rule r = run.rule(pair);
    if (r == Rule::spacing || r == Rule::spacing_with_whitespace) continue;
    if (Status st = expect_rule(run, pair, Rule::html_attribute)) return std::move(*st);
    HtmlAttr& attr = out.attrs.emplace_back();  // built in place: the list has its room
    attr.token = token_from_pair(ctx, run, pair);
    PairId name_pair = run.tree.first_child(pair);
    if (name_pair == grammar::kNoPair)
      return pair_error(ctx, run, pair, "html_attribute should contain html_attribute_name");
    if (Status st = expect_rule_one_of(run, name_pair, {Rule::html_attribute_name, Rule::html_meta_attribute_name}))
      return std::move(*st);
    attr.key = token_from_pair(ctx, run, name_pair);
    PairId value_part = run.tree.next_sibling(pair, name_pair);
    if (value_part != grammar::kNoPair) {
      PairId v = run.tree.first_child(value_part);
      if (v == grammar::kNoPair)
        return pair_error(ctx, run, value_part,
                          "html_attribute_value should contain double_quoted_value, single_quoted_value, or "
                          "unquoted_value");
      Rule vr = run.rule(v);
      if (vr != Rule::double_quoted_value && vr != Rule::single_quoted_value && vr != Rule::unquoted_value)
        return pair_error(
            ctx, run, v,
            "Expected double_quoted_value, single_quoted_value, or unquoted_value, got " + debug_pair(run, v));
      attr.value = token_from_pair(ctx, run, v);
      if (vr == Rule::unquoted_value) {
        // With no quotes to strip, the inner value is the value itself, and quote_char is left
        // unset.
        attr.inner_value = attr.value;
      } else {
        // Drops one byte at each end, the quotes, so later positions are measured from the first
        // byte inside them.
        attr.inner_value = token_subrange(*attr.value, 1, -1);
        attr.quote_char = vr == Rule::double_quoted_value ? U'"' : U'\'';
      }
    }
    const TokenText& key = attr.key.content;
    if ((key == "c-else" || key == "c-empty") && attr.value)
      return pair_error(ctx, run, pair,
                        "'" + std::string(key) + "' takes no value. Write it as a bare control-flow marker.");
    if (run.rule(name_pair) == Rule::html_meta_attribute_name) {
      if (key == "#c-key") {
        if (!attr.inner_value || white_space::trim(attr.inner_value->content).empty())
          return pair_error(ctx, run, pair,
                            "'#c-key' must have an expression value whose result is the node's key, e.g. "
                            "#c-key=\"item.id\".");
        // Read as a plain expression only: the loop clause and template readings of `c-` values do
        // not apply to a key.
        auto parsed = parse_expression_at(*attr.inner_value, std::nullopt, ctx);
        if (!parsed.ok()) return std::move(parsed.error());
        attr.used_variables = std::move(parsed.value().used_variables);
        attr.comments = std::move(parsed.value().comments);
      } else if (key == "#c-ignore") {
        if (attr.value)
          return pair_error(ctx, run, pair,
                            "'#c-ignore' takes no value. Write the bare marker ('#c-ignore') to opt the element "
                            "subtree or component range out of morphing.");
      } else {
        return pair_error(ctx, run, name_pair,
                          "Unknown '#c-*' attribute '" + std::string(key) +
                              "'. The '#c-*' channel is reserved for framework metadata about the node, and has "
                              "exactly two members: '#c-key' and '#c-ignore'.");
      }
      attr.kind = HtmlAttrKind::Meta;
    } else if (!starts_with_c_dash(key)) {
      attr.kind = HtmlAttrKind::Static;
    } else if (!attr.value) {
      // A bare `c-` attribute, such as `c-else`, counts as an expression with no used variables,
      // and the provider is not asked.
      attr.kind = HtmlAttrKind::Expression;
    } else if (Status st = build_c_value(ctx, attr, out.slots)) {
      return std::move(*st);
    }
  }
  return out;
}

Result<PlacedExpression> parse_expression_at(const Token& expr,
                                             std::optional<std::pair<std::uint64_t, std::uint64_t>> span,
                                             const ParserContext& ctx) {
  auto placed = place_expression(expr, ctx);
  if (!placed.ok()) return expression_error(expr, span, ctx, placed.error());
  return std::move(placed.value());
}

// Tells markup from an expression by how the value ends. The cheap tests come first: it must open
// with "<" and an ASCII letter. Then the grammar is run and the last template element decides:
// "<div>x</div>" ends in an end tag and is markup, while a lone "<div>" is not and is left to the
// expression reading.
bool is_markup_value(std::string_view value) {
  std::string_view trimmed = white_space::trim(value);
  if (trimmed.size() < 2 || trimmed[0] != '<') return false;
  const unsigned char second = static_cast<unsigned char>(trimmed[1]);
  if (!((second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z'))) return false;
  auto result = grammar::run_grammar(Rule::template_, trimmed);
  if (!result.ok() || result.value().empty()) return false;
  const grammar::PairTree* tree = &result.value();
  PairId last = grammar::kNoPair;
  // Overwrites on each match, so `last` ends as the final element; children under other rules are
  // passed over.
  for (PairId p : tree->children(tree->first_top()))
    if (tree->rule(p) == Rule::template_element) last = p;
  if (last == grammar::kNoPair) return false;
  PairId inner = tree->first_child(last);
  if (inner == grammar::kNoPair) return false;
  switch (tree->rule(inner)) {
    case Rule::html_raw:
    case Rule::html_text_container: return true;
    case Rule::html_tag: {
      PairId tag = tree->first_child(inner);
      if (tag == grammar::kNoPair) return false;
      Rule tr = tree->rule(tag);
      if (tr == Rule::html_end_tag || tr == Rule::html_self_closing_tag) return true;
      if (tr != Rule::html_start_tag) return false;
      GrammarRun run(trimmed, std::move(*tree));
      PairId name = find_tag_name_pair(run, tag, run.tree.first_child(tag));
      // A start tag in last place counts only for an element that needs no end tag, so "<br>" is
      // markup.
      return name != grammar::kNoPair && is_void_element(run.text_of(name));
    }
    default: return false;
  }
}

// Takes plain offsets rather than a context and a pair, so it can be raised without a GrammarRun
// at hand.
TemplateParseError self_closing_tag_name_error(std::string_view source, std::uint64_t base_index, std::uint64_t start,
                                               std::uint64_t end) {
  return span_error(source, base_index, start, end, "html_self_closing_tag should contain html_tag_name");
}

}  // namespace velto::template_parser
