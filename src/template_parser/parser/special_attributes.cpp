/*
 * Interprets the attributes whose values bind names or hold expressions, and returns the names
 * that a tag introduces. `build_fill_data_binding` is the entry: it refuses `c-bind` on
 * control-flow tags, then hands the attributes to the loop, fill or general builder, which updates
 * them in place with their kind, used variables, comments or parsed pattern. Loop clauses go
 * through the provider and fill patterns through the grammar. Both sources give offsets relative
 * to the attribute value, so tokens are moved into the complete source before they are reported or
 * returned. Bound names are compared in NFKC form to find repeats.
 */
#include "template_parser/parser/special_attributes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "safe_eval/sandbox_names.h"
#include "template_parser/debug_form.h"
#include "template_parser/grammar/run_grammar.h"
#include "template_parser/parser/attribute_builder.h"
#include "template_parser/parser/nfkc.h"
#include "text/white_space.h"

namespace velto::template_parser {

namespace {

TemplateParseError at_token(std::string_view source, const Token& t, std::string message) {
  // The token's offsets already count from the start of the complete source, so the base is 0.
  return span_error(source, 0, t.start_index, t.end_index, std::move(message));
}

// `c-fill` is not in this list: a spread is accepted there, and `build_c_fill_tag` gives it a
// meaning of its own.
bool forbids_c_bind(std::string_view tag) {
  return tag == "c-if" || tag == "c-elif" || tag == "c-else" || tag == "c-for" || tag == "c-empty" || tag == "c-raw";
}

Result<std::vector<Token>> build_c_for_tag(std::uint64_t tag_start, std::uint64_t tag_end, std::vector<HtmlAttr>& attrs,
                                           const ParserContext& ctx) {
  HtmlAttr* each = nullptr;
  for (auto& a : attrs)
    if (a.key.content == "each") {
      // The first `each` counts; a later one is neither parsed nor marked as an expression.
      each = &a;
      break;
    }
  // With no attribute to point at, the error covers the whole tag; an `each` without a value is
  // reported at the attribute instead.
  if (!each) return span_error(ctx.src(), 0, tag_start, tag_end, "Tag '<c-for>' must have an 'each' attribute.");
  if (!each->inner_value) return at_token(ctx.src(), each->token, "Tag '<c-for>' attribute 'each' must have a value.");
  auto clause = parse_each_attribute(*each->inner_value, ctx);
  if (!clause.ok()) return std::move(clause.error());
  each->kind = HtmlAttrKind::Expression;
  each->used_variables = std::move(clause.value().reads);
  return std::move(clause.value().targets);
}

Result<std::vector<Token>> build_other_tag(std::string_view tag, std::vector<HtmlAttr>& attrs,
                                           const ParserContext& ctx) {
  std::vector<Token> result;
  const bool conditional = tag == "c-if" || tag == "c-elif";
  for (auto& a : attrs) {
    // A `c-for` attribute is read on whatever tag reaches this builder, while `cond` is an
    // expression only on `c-if` and `c-elif`.
    const bool is_for = a.key.content == "c-for";
    const bool is_cond = conditional && a.key.content == "cond";
    if (!is_for && !is_cond) continue;
    // A missing or blank value is left alone: it is not parsed, reports no error here and keeps
    // its kind.
    if (!a.inner_value || white_space::trim(a.inner_value->content).empty()) continue;
    Token value = *a.inner_value;
    if (is_for) {
      auto clause = parse_each_attribute(value, ctx);
      if (!clause.ok()) return std::move(clause.error());
      a.used_variables = std::move(clause.value().reads);
      // Assigned, not appended: were there two `c-for` attributes, the targets of the last one
      // would be returned, though each keeps its own used variables.
      result = std::move(clause.value().targets);
    } else {
      auto parsed = parse_expression_at(value, std::nullopt, ctx);
      if (!parsed.ok()) return std::move(parsed.error());
      a.used_variables = std::move(parsed.value().used_variables);
      // The attribute's own comments stay in front, followed by those found inside the expression.
      std::vector<Comment> comments = a.comments.to_vector();
      comments.insert(comments.end(), parsed.value().comments.begin(), parsed.value().comments.end());
      a.comments = std::move(comments);
    }
    a.kind = HtmlAttrKind::Expression;
  }
  return result;
}

// A fill binds its names in the body, where expressions run: one of the
// sandbox's names there would take the sandbox's place.
Status check_fill_binding_target(const Token& name, std::string_view source) {
  if (auto refusal = safe_eval::sandbox_binding_refusal(name.content.view())) return at_token(source, name, *refusal);
  return std::nullopt;
}

const char* const kInvalidBinding =
    "Invalid <c-fill> data binding. Use a variable name or one-level destructuring such as '{ root_attrs, "
    "table_attrs as inner_table_attrs, **rest }'.";

// The parsed pattern together with a flat list of the names it binds. For `{ a, b as c, **rest }`
// the list is a, c, rest: targets, not the fields they are read from.
struct Binding {
  FillDataPattern pattern;
  std::vector<Token> variables;
};

Token placed_pair_token(GrammarRun& run, PairId p, const Token& base) {
  const auto& pair = run.pair(p);
  Token t;
  // The content is taken as a view through `base`, and the offsets first count from the start of
  // the value; `place_in` then shifts them into the complete source.
  t.content = base.content.view_of(run.text.substr(pair.start, pair.end - pair.start));
  t.start_index = pair.start;
  t.end_index = pair.end;
  t.line_col = run.lines.at(pair.start);  // incremental: the fields come in order
  place_in(t, base);
  return t;
}

PairId nth_child_of_rule(const GrammarRun& run, PairId parent, Rule rule, int n) {
  // `n--` runs only when the rule matches, so `n` counts children of that rule and passes over the
  // others. In `b as c`, 0 finds `b` and 1 finds `c`.
  for (PairId c : run.tree.children(parent))
    if (run.rule(c) == rule && n-- == 0) return c;
  return grammar::kNoPair;
}

Result<Binding> parse_data_binding(const Token& value, const ParserContext& ctx) {
  auto result = grammar::run_grammar(Rule::fill_data_pattern, value.content);
  // A syntax error and an empty result give the same message, placed on the whole value.
  if (!result.ok() || result.value().empty()) return at_token(ctx.src(), value, kInvalidBinding);
  GrammarRun run(value.content, std::move(result.value()));
  const std::string_view source = ctx.src();
  PairId pattern_pair = run.tree.first_top();
  PairId form = grammar::kNoPair;
  for (PairId c : run.tree.children(pattern_pair))
    if (run.rule(c) == Rule::fill_data_identifier || run.rule(c) == Rule::fill_data_destructure) {
      form = c;
      break;
    }
  // The value errors in this function, here and below, mean that the pair tree lacks a child the
  // pattern should have; they carry no position.
  if (form == grammar::kNoPair) return value_error("fill_data_pattern should contain a binding");
  Binding out;
  out.pattern.token = value;
  if (run.rule(form) == Rule::fill_data_identifier) {
    Token name = placed_pair_token(run, form, value);
    if (Status st = check_fill_data_identifier(name, source)) return std::move(*st);
    if (Status st = check_fill_binding_target(name, source)) return std::move(*st);
    // The checks above see the name as written; it is put in NFKC form only afterwards, and both
    // the pattern and the variable list get that form.
    out.pattern.whole = as_bound_name(name);
    out.variables.push_back(*out.pattern.whole);
    return out;
  }
  std::vector<PairId> items;
  for (PairId c : run.tree.children(form))
    if (run.rule(c) == Rule::fill_data_item) items.push_back(c);
  // Two separate rules: `defined` holds the variables created, `read_fields` the slot-data fields
  // read. `{ a as x, b as x }` breaks the first and `{ a as x, a as y }` the second.
  std::unordered_set<std::string> defined;
  std::unordered_set<std::string> read_fields;
  for (std::size_t k = 0; k < items.size(); ++k) {
    PairId item = run.tree.first_child(items[k]);
    if (item == grammar::kNoPair) return value_error("fill_data_item should contain a field or a rest");
    if (run.rule(item) == Rule::fill_data_rest) {
      PairId id = nth_child_of_rule(run, item, Rule::fill_data_identifier, 0);
      if (id == grammar::kNoPair) return value_error("fill_data_rest should contain fill_data_identifier");
      Token rest = placed_pair_token(run, id, value);
      if (Status st = check_fill_data_identifier(rest, source)) return std::move(*st);
      if (Status st = check_fill_binding_target(rest, source)) return std::move(*st);
      // A rest that passes is the last item, so the loop ends after it. A second `**` item cannot
      // get through either, because the first one already fails here.
      if (k + 1 < items.size())
        return at_token(source, rest, "The '**rest' binding must be the last item in a <c-fill> data binding.");
      // Compared in NFKC form, so two spellings that Python treats as one identifier count as a
      // repeat; the message shows the name as written.
      if (!defined.insert(nfkc(rest.content)).second)
        return at_token(
            source, rest,
            "Cannot define variable '" + std::string(rest.content) + "' more than once in a <c-fill> data binding.");
      out.pattern.rest = as_bound_name(std::move(rest));
      continue;
    }
    PairId src_id = nth_child_of_rule(run, item, Rule::fill_data_identifier, 0);
    if (src_id == grammar::kNoPair) return value_error("fill_data_field should contain fill_data_identifier");
    PairId dst_id = nth_child_of_rule(run, item, Rule::fill_data_identifier, 1);
    Token source_name = placed_pair_token(run, src_id, value);
    // Without `as`, the field's name is also the variable's, with the same position.
    Token target = dst_id == grammar::kNoPair ? source_name : placed_pair_token(run, dst_id, value);
    if (Status st = check_fill_data_identifier(source_name, source)) return std::move(*st);
    if (Status st = check_fill_data_identifier(target, source)) return std::move(*st);
    // Only the target is bound in the body, so a field may have a name that the sandbox refuses as
    // long as `as` gives it another.
    if (Status st = check_fill_binding_target(target, source)) return std::move(*st);
    // Fields are compared by their exact text and keep it in the pattern; only the target is
    // normalized.
    if (!read_fields.insert(std::string(source_name.content)).second)
      return at_token(source, source_name,
                      "Cannot read slot-data field '" + std::string(source_name.content) +
                          "' more than once in a <c-fill> data binding.");
    if (!defined.insert(nfkc(target.content)).second)
      return at_token(
          source, target,
          "Cannot define variable '" + std::string(target.content) + "' more than once in a <c-fill> data binding.");
    target = as_bound_name(std::move(target));
    out.variables.push_back(target);
    out.pattern.fields.push_back(FillDataField{std::move(source_name), std::move(target)});
  }
  if (out.pattern.rest) out.variables.push_back(*out.pattern.rest);
  return out;
}

Result<std::vector<Token>> build_c_fill_tag(std::vector<HtmlAttr>& attrs, const ParserContext& ctx) {
  struct Entry {
    std::size_t position;
    std::vector<Token> variables;
  };
  // Each entry keeps the index of its attribute, so the names can later be returned in the order
  // they were written. A repeated attribute replaces the earlier entry.
  std::optional<Entry> data, fallback;
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    HtmlAttr& a = attrs[i];
    const TokenText& key = a.key.content;
    if (key == "data" && a.inner_value) {
      auto binding = parse_data_binding(*a.inner_value, ctx);
      if (!binding.ok()) return std::move(binding.error());
      a.fill_data_pattern = std::move(binding.value().pattern);
      data = Entry{i, std::move(binding.value().variables)};
    } else if (key == "c-bind") {
      // A spread discards what came before it, so only names from later attributes are returned.
      // With `data`, `c-bind`, `fallback` in that order, just the fallback name is left.
      data.reset();
      fallback.reset();
    } else if (key == "fallback" && a.inner_value) {
      if (Status st = check_fill_binding_target(*a.inner_value, ctx.src())) return std::move(*st);
      fallback = Entry{i, {as_bound_name(*a.inner_value)}};
    }
  }
  std::vector<Token> result;
  std::optional<Entry>* order[2] = {&data, &fallback};
  // The default order is data first; it is swapped when both remain and `fallback` was written
  // earlier, say at index 0 with `data` at 1.
  if (data && fallback && fallback->position < data->position) std::swap(order[0], order[1]);
  for (auto* entry : order)
    if (*entry) result.insert(result.end(), (*entry)->variables.begin(), (*entry)->variables.end());
  return result;
}

}  // namespace

Result<std::vector<Token>> build_fill_data_binding(std::string_view tag_name, std::uint64_t tag_start,
                                                   std::uint64_t tag_end, std::vector<HtmlAttr>& attrs,
                                                   const ParserContext& ctx) {
  // Checked before any value is parsed, so this error comes ahead of one inside `each` or `cond`.
  if (forbids_c_bind(tag_name)) {
    for (const auto& a : attrs)
      if (a.key.content == "c-bind")
        return at_token(ctx.src(), a.token,
                        "'c-bind' is not supported directly on '<" + std::string(tag_name) +
                            ">'. Put the spread on an element or component inside it, or write control flow on "
                            "the spread host (for example, '<div c-if=\"...\" c-bind=\"...\">').");
  }
  if (tag_name == "c-for") return build_c_for_tag(tag_start, tag_end, attrs, ctx);
  if (tag_name == "c-fill") return build_c_fill_tag(attrs, ctx);
  return build_other_tag(tag_name, attrs, ctx);
}

Result<LoopClause> parse_each_attribute(const Token& clause, const ParserContext& ctx) {
  // For callers that need just the clause or its error; the flag that comes with a refusal is
  // dropped.
  return try_each_attribute(clause, ctx).clause;
}

LoopClauseAttempt try_each_attribute(const Token& clause, const ParserContext& ctx) {
  auto extracted = ctx.provider->extract_loop_variables_in(clause.content);
  if (!extracted.ok()) {
    const lang::ProviderMessage* refusal = &extracted.error();
    // The flag returned beside an error tells sandbox refusals from other failures of the
    // provider. It is also true for a repeated loop target below.
    const bool by_sandbox = safe_eval::is_sandbox_refusal(refusal->text);
    std::string message = "Failed to parse 'each' attribute: " + refusal->text;
    // Without a range from the provider the error covers the whole clause. With one, the range is
    // relative to the clause: 4 to 6 in a clause starting at 10 is reported at 14 to 16.
    if (!refusal->at) return {at_token(ctx.src(), clause, std::move(message)), by_sandbox};
    return {span_error(ctx.src(), 0, clause.start_index + refusal->at->start, clause.start_index + refusal->at->end,
                       std::move(message)),
            by_sandbox};
  }
  auto& loop = extracted.value();
  LoopClause out{std::move(loop.variables), std::move(loop.used_variables)};
  // Must come before the check for repeats, because `at_token` and `written_text` use each token's
  // position in the complete source.
  for (auto& t : out.targets) place_in(t, clause);
  for (auto& t : out.reads) place_in(t, clause);
  // A clause binds a name or two: those are compared in place, many through a set.
  const bool few = out.targets.size() <= 8;
  std::vector<std::string> names;
  std::unordered_set<std::string> many;
  if (few) names.reserve(out.targets.size());
  for (const auto& t : out.targets) {
    std::string name = nfkc(t.content);
    // Up to 8 targets are searched in `names`, which gets the name at the end of the round; from 9
    // on, the failed insert into `many` reports the repeat. For `a, b, a` the third name is
    // refused at its own position.
    const bool repeated = few ? std::find(names.begin(), names.end(), name) != names.end() : !many.insert(name).second;
    if (repeated)
      return {at_token(ctx.src(), t,
                       "Cannot define variable '" + std::string(written_text(ctx.src(), t)) +
                           "' more than once in a '<c-for>' clause. Use a distinct name for each loop target."),
              true};
    if (few) names.push_back(std::move(name));
  }
  return {std::move(out)};
}

Status check_fill_data_identifier(const Token& name, std::string_view source) {
  auto parsed = lang::python_parse_expression(name.content);
  if (parsed.ok()) {
    const lang::ParsedExpression* p = &parsed.value();
    // The name is parsed as a Python expression and accepted only when it reads exactly one
    // variable that spans the whole text, with no comment or assignment. `a.b` fails because the
    // variable `a` covers only part of it, and `a + b` because it reads two.
    if (p->comments.empty() && p->assigned_variables.empty() && p->used_variables.size() == 1) {
      const Token& v = p->used_variables.front();
      if (v.content == name.content && v.start_index == 0 && v.end_index == name.content.size()) return std::nullopt;
    }
  }
  std::string quoted;
  debug::write_str(quoted, name.content);
  return at_token(source, name, "<c-fill> data bindings require valid Python identifiers, got " + quoted + ".");
}

}  // namespace velto::template_parser
