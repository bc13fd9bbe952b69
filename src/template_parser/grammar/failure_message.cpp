/*
 * Turns a grammar failure into one line of text, using the custom message if there is one and
 * otherwise joining the names of the unexpected and expected rules.
 */
#include <string>

#include "template_parser/grammar/run_grammar.h"

namespace velto::template_parser::grammar {

namespace {

// "a", "a or b", "a, b, or c".
std::string join_rules(const std::vector<Rule>& rules) {
  std::string out;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Written before item i: with three rules, i = 1 adds ", " and i = 2 adds ", or ".
    if (i > 0) out += rules.size() == 2 ? " or " : (i + 1 == rules.size() ? ", or " : ", ");
    out += rule_name(rules[i]);
  }
  return out;
}

}  // namespace

std::string grammar_failure_message(const GrammarError& error) {
  // Tests whether the message is set, so even an empty one wins over both lists.
  if (error.custom) return *error.custom;
  const bool has_expected = !error.expected.empty();
  const bool has_unexpected = !error.unexpected.empty();
  if (has_expected && has_unexpected)
    return "unexpected " + join_rules(error.unexpected) + "; expected " + join_rules(error.expected);
  if (has_unexpected) return "unexpected " + join_rules(error.unexpected);
  if (has_expected) return "expected " + join_rules(error.expected);
  return "unknown parsing error";
}

}  // namespace velto::template_parser::grammar
