// Helpers shared by the template parser tests.
#pragma once

#include <string>
#include <string_view>

#include "template_parser/grammar/run_grammar.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_parser::test_support {

// "rule(start..end)[children]" for every pair below the top-level ones,
// silent structure left out: a compact picture of what a grammar run left.
inline void describe_pair(const grammar::PairTree& tree, grammar::PairId id, std::string& out) {
  const auto& p = tree.at(id);
  out += grammar::rule_name(p.rule);
  out += '(';
  out += std::to_string(p.start);
  out += "..";
  out += std::to_string(p.end);
  out += ')';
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

inline std::string describe(const grammar::GrammarResult& result) {
  if (const auto* e = std::get_if<grammar::GrammarError>(&result))
    return "error@" + std::to_string(e->position) + ": " + grammar::grammar_failure_message(*e);
  const auto& tree = std::get<grammar::PairTree>(result);
  std::string out;
  for (auto id = tree.first_top(); id != grammar::kNoPair; id = tree.next_top(id)) describe_pair(tree, id, out);
  return out;
}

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
