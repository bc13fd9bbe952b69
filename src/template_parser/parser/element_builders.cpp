#include "template_parser/parser/element_builders.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "template_parser/checks/variable_scopes.h"
#include "template_parser/parser/attribute_builder.h"
#include "template_parser/parser/nfkc.h"
#include "template_parser/parser/special_attributes.h"

namespace velto::template_parser {

namespace {

constexpr std::initializer_list<Rule> kTagNameRules = {
    Rule::html_tag_name,          Rule::html_raw_tag_name,      Rule::html_script_tag_name,
    Rule::html_style_tag_name,    Rule::html_textarea_tag_name, Rule::html_title_tag_name};

// The comments inside a spacing pair (and inside spacing pairs it holds).
Status split_comment_pairs(const ParserContext& ctx, GrammarRun& run, PairId parent, std::vector<Comment>& comments) {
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
  for (PairId p : run.tree.children(parent)) {
    auto taken = take_comment_pair(ctx, run, p, comments);
    if (!taken.ok()) return std::move(taken.error());
    if (!taken.value()) rest.push_back(p);
  }
  return std::nullopt;
}

Result<Comment> build_comment(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  Token token = token_from_pair(ctx, run, pair);
  if (token.content.size() < 4)
    return pair_error(ctx, run, pair, "Invalid comment: too short (" + token.content + ")");
  Token value = token_subrange(token, 2, -2);
  return Comment{std::move(token), std::move(value)};
}

Comment build_template_comment(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  Token token = token_from_pair(ctx, run, pair);
  Token value = token;
  if (token.content.size() >= 4) {
    value.content = token.content.substr(2, token.content.size() - 4);
    value.start_index = token.start_index + 2;
    value.end_index = token.end_index - 2;
    value.line_col.column += 2;
  }
  return Comment{std::move(token), std::move(value)};
}

Result<BuiltStartTag> build_start_tag(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  BuiltStartTag out;
  out.tag.token = token_from_pair(ctx, run, pair);
  std::vector<PairId> rest;
  if (Status st = partition_comment_pairs(ctx, run, pair, rest, out.tag.comments)) return std::move(*st);
  if (rest.empty()) return pair_error(ctx, run, pair, "html_start_tag should contain html_tag_name");
  PairId name_pair = rest.front();
  if (Status st = expect_rule_one_of(run, name_pair, kTagNameRules)) return std::move(*st);
  out.tag.name = token_from_pair(ctx, run, name_pair);
  if (run.rule(name_pair) == Rule::html_tag_name && out.tag.name.content == "c-raw")
    return pair_error(ctx, run, name_pair, reserved_name_message(out.tag.name.content));
  auto attrs = build_attribute(ctx, run, rest, 1);
  if (!attrs.ok()) return std::move(attrs.error());
  out.tag.attrs = std::move(attrs.value().attrs);
  out.slots = std::move(attrs.value().slots);
  auto introduced = build_fill_data_binding(out.tag.name.content, out.tag.token.start_index,
                                            out.tag.token.end_index, out.tag.attrs, ctx);
  if (!introduced.ok()) return std::move(introduced.error());
  out.introduced = std::move(introduced.value());
  out.tag.is_self_closing = false;
  return out;
}

Result<HtmlEndTag> build_end_tag(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  HtmlEndTag out;
  out.token = token_from_pair(ctx, run, pair);
  std::vector<PairId> rest;
  if (Status st = partition_comment_pairs(ctx, run, pair, rest, out.comments)) return std::move(*st);
  const std::string rule = std::string(grammar::rule_name(run.rule(pair)));
  if (rest.empty()) return pair_error(ctx, run, pair, rule + " should contain tag name");
  PairId name_pair = rest.front();
  if (Status st = expect_rule_one_of(run, name_pair, kTagNameRules)) return std::move(*st);
  out.name = token_from_pair(ctx, run, name_pair);
  if (run.rule(name_pair) == Rule::html_tag_name && out.name.content == "c-raw")
    return pair_error(ctx, run, name_pair, reserved_name_message(out.name.content));
  if (rest.size() > 1) return pair_error(ctx, run, rest[1], rule + " must not contain any attributes");
  return out;
}

Text build_text(const ParserContext& ctx, GrammarRun& run, PairId pair) { return Text{token_from_pair(ctx, run, pair)}; }

Result<Expr> build_expression(const ParserContext& ctx, GrammarRun& run, PairId pair) {
  Expr out;
  out.token = token_from_pair(ctx, run, pair);
  std::vector<PairId> rest;
  std::vector<Comment> ignored;
  if (Status st = partition_comment_pairs(ctx, run, pair, rest, ignored)) return std::move(*st);
  if (rest.empty()) return pair_error(ctx, run, pair, "python_expr should contain python_expr");
  PairId value_pair = rest.front();
  out.value = token_from_pair(ctx, run, value_pair);
  const auto& vp = run.pair(value_pair);
  auto parsed = parse_expression_at(out.value, std::pair<std::uint64_t, std::uint64_t>{vp.start, vp.end}, ctx);
  if (!parsed.ok()) return std::move(parsed.error());
  out.used_variables = std::move(parsed.value().used_variables);
  out.comments = std::move(parsed.value().comments);
  return out;
}

Node build_node_with_body(HtmlStartTag start_tag, HtmlEndTag end_tag, Template body, std::vector<Token> introduced,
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

namespace {

bool is_loop_scoped(const Node& node) {
  const auto& name = node.name();
  if (name == "c-fill" || name == "c-for" || node.introduced_variables().empty()) return false;
  for (const auto& a : node.start_tag().attrs)
    if (a.key.content == "c-for") return true;
  return false;
}

bool is_control_flow_key(const std::string& key) {
  return key == "c-if" || key == "c-elif" || key == "c-else" || key == "c-for" || key == "c-empty";
}

// The final pass. Every list it sets is a slice of one array of the
// template's occurrences, in the order the lists are built: a body's
// elements, then the node's attributes. Each occurrence records the depth of
// the node that removes it (the innermost enclosing node that introduces its
// name, or the node itself for the ordinary attributes of a loop-scoped
// node); a list at depth d keeps the occurrences removed above d.
class UsePropagation {
 public:
  TokenList run(Template& t) {
    emit_template(t, 0);
    all_->shrink_to_fit();  // the tree keeps it as it is
    std::shared_ptr<const std::vector<TokenOccurrence>> all = std::move(all_);
    for (const Target& target : targets_)
      *target.list = TokenList::slice(all, target.begin, target.end, target.depth);
    return t.used_variables;
  }

 private:
  struct Target {
    TokenList* list;
    std::size_t begin;
    std::size_t end;
    std::int64_t depth;
  };
  std::shared_ptr<std::vector<TokenOccurrence>> all_ = std::make_shared<std::vector<TokenOccurrence>>();
  std::vector<Target> targets_;
  // Name (NFKC) -> depths of the enclosing nodes that introduce it, innermost last.
  std::unordered_map<std::string, std::vector<std::int64_t>> introduced_at_;

  std::int64_t innermost_introducing(const std::string& name) const {
    auto it = introduced_at_.find(name);
    return it == introduced_at_.end() ? -1 : it->second.back();
  }
  // The same for a name as written; outside every introducing node (most of
  // a template) without normalizing it.
  std::int64_t innermost_introducing_written(const std::string& written) const {
    return introduced_at_.empty() ? -1 : innermost_introducing(nfkc(written));
  }

  void add(const Token& t, std::int64_t removed_at) { all_->push_back(TokenOccurrence{t, removed_at}); }

  void emit_template(Template& t, std::int64_t depth) {
    const std::size_t begin = all_->size();
    for (auto& element : t.elements) {
      if (auto* expr = element.expr()) {
        for (const Token& v : expr->used_variables) add(v, innermost_introducing_written(v.content));
      } else if (auto* node = element.node()) {
        emit_node(*node, depth);
      }
    }
    targets_.push_back(Target{&t.used_variables, begin, all_->size(), depth});
  }

  void emit_node(Node& node, std::int64_t depth) {
    const std::size_t begin = all_->size();
    std::unordered_set<std::string> introduced;
    for (const Token& t : node.introduced_variables()) introduced.insert(nfkc(t.content));
    if (auto* wb = std::get_if<NodeWithBody>(&node.v)) {
      for (const std::string& name : introduced) introduced_at_[name].push_back(depth);
      emit_template(wb->body, depth + 1);
      for (const std::string& name : introduced) {
        auto it = introduced_at_.find(name);
        it->second.pop_back();
        if (it->second.empty()) introduced_at_.erase(it);
      }
    }
    const bool loop_scoped = is_loop_scoped(node);
    for (const auto& a : node.start_tag().attrs) {
      const bool filtered = loop_scoped && !is_control_flow_key(a.key.content);
      for (const Token& v : a.used_variables) {
        if (!filtered || introduced.empty()) {
          add(v, innermost_introducing_written(v.content));
          continue;
        }
        std::string name = nfkc(v.content);
        add(v, introduced.count(name) ? depth : innermost_introducing(name));
      }
    }
    Target target{nullptr, begin, all_->size(), depth};
    std::visit([&](auto& n) { target.list = &n.used_variables; }, node.v);
    targets_.push_back(target);
  }
};

}  // namespace

TokenList propagate_used_variables(Template& t) { return UsePropagation().run(t); }

Status check_template_scopes(const Template& t, const ParserContext& ctx) {
  validation::UsedNames context_names;
  for (const auto& v : t.used_variables) context_names.insert(nfkc(v.content));
  return validation::check_variable_scopes_from(t.elements, context_names, {}, ctx);
}


}  // namespace velto::template_parser
