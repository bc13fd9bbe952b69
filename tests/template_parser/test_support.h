// Helpers shared by the template parser tests.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "template_parser/grammar/run_grammar.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_parser::test_support {

// "rule(start..end)[children]" for every pair below the top-level ones,
// silent structure left out: a compact picture of what a grammar run left.
inline void describe_pair(const grammar::PairTree& tree, grammar::PairId id, std::string& out) {
  // Pairs print in pre-order: a rule covering 0..5 with two children reads like a(0..5)[b(1..2)
  // c(3..4)].
  const auto& p = tree.at(id);
  out += grammar::rule_name(p.rule);
  out += '(';
  out += std::to_string(p.start);
  out += "..";
  out += std::to_string(p.end);
  out += ')';
  // A leaf stops here, so a childless pair never prints an empty pair of brackets.
  if (tree.first_child(id) == grammar::kNoPair) return;
  out += "[";
  bool first = true;
  for (auto c : tree.children(id)) {
    if (!first) out += " ";
    first = false;
    describe_pair(tree, c, out);
  }
  out += "]";
}

// Success and failure both come back as one string, so a test can compare either with a single
// equality check. A failure at position 7 starts with "error@7: ".
inline std::string describe(const grammar::GrammarResult& result) {
  if (!result.ok())
    return "error@" + std::to_string(result.error().position) + ": " + grammar::grammar_failure_message(result.error());
  const auto& tree = result.value();
  std::string out;
  // Top-level pairs are joined with nothing between them, unlike children, which are separated by
  // a space.
  for (auto id = tree.first_top(); id != grammar::kNoPair; id = tree.next_top(id)) describe_pair(tree, id, out);
  return out;
}

// Returns the fully rendered error, or the marker "<ok>" when the text parses, so an unexpected
// success shows up as a plain string mismatch.
inline std::string parse_message(std::string_view text) {
  auto r = parse_template(text);
  if (r.ok()) return "<ok>";
  std::string s;
  fmt_parse_error(r.error(), s);
  return s;
}

// The error's own message (the last line of a rendered block, or the value
// message).
inline std::string short_message(const TemplateParseError& e) {
  return e.is_value() ? e.value_message : e.located.message;
}

}  // namespace velto::template_parser::test_support

namespace velto::template_parser::test_support {

// Calls `f` on every token of a tree, nested records included.
template <class F>
void for_each_token(const Template& t, F&& f);

// The callable is passed on as an lvalue, here and in the other walkers, so one object sees every
// token and can gather state across calls.
template <class F>
void for_each_comment_token(std::span<const Comment> comments, F&& f) {
  for (const auto& c : comments) {
    f(c.token);
    f(c.value);
  }
}

template <class F>
void for_each_attr_token(const HtmlAttr& a, F&& f) {
  f(a.token);
  f(a.key);
  // Optional tokens are skipped when absent, so the callback never gets a placeholder for them.
  if (a.value) f(*a.value);
  if (a.inner_value) f(*a.inner_value);
  for_each_comment_token(a.comments, f);
  for (const auto& v : a.used_variables) f(v);
  if (a.fill_data_pattern) {
    const auto& p = *a.fill_data_pattern;
    f(p.token);
    if (p.whole) f(*p.whole);
    if (p.rest) f(*p.rest);
    for (const auto& field : p.fields) {
      f(field.source);
      f(field.target);
    }
  }
}

// Visits the template's own comments, variables and slots first, then its elements in order.
// Nothing is deduplicated: a token stored in two lists reaches the callback twice.
template <class F>
void for_each_token(const Template& t, F&& f) {
  for_each_comment_token(t.comments, f);
  for (const auto& v : t.used_variables) f(v);
  for (const auto& s : t.slots) f(s.token);
  for (const auto& e : t.elements) {
    if (const auto* text = e.text()) {
      f(text->token);
    } else if (const auto* expr = e.expr()) {
      f(expr->token);
      f(expr->value);
      for (const auto& v : expr->used_variables) f(v);
      for_each_comment_token(expr->comments, f);
    } else if (const auto* node = e.node()) {
      const auto& st = node->start_tag();
      f(st.token);
      f(st.name);
      for (const auto& a : st.attrs) for_each_attr_token(a, f);
      for_each_comment_token(st.comments, f);
      for (const auto& v : node->used_variables()) f(v);
      for (const auto& v : node->introduced_variables()) f(v);
      for_each_comment_token(node->comments(), f);
      // Only a node with a body has an end tag and nested content; for other nodes the walk ends
      // with the lists above.
      if (const auto* wb = std::get_if<NodeWithBody>(&node->v)) {
        f(wb->end_tag.token);
        f(wb->end_tag.name);
        for_each_comment_token(wb->end_tag.comments, f);
        // A body is itself a Template, so the recursion covers its own comments, variables and
        // slots as well as its elements.
        for_each_token(wb->body, f);
      }
    }
  }
}

}  // namespace velto::template_parser::test_support
