// Entry of the template grammar: runs one entry rule over a whole text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template_parser/grammar/pairs.h"
#include "template_parser/grammar/rule.h"
#include "text/result.h"

namespace velto::template_parser::grammar {

// Braces inside one `{{ ... }}` may nest this deep; deeper input is refused
// with a grammar error at the brace that passes the bound, so the recursive
// scan can never exhaust the stack.
inline constexpr std::size_t kMaxBraceDepth = 256;

// Pairs hold 32-bit offsets; longer texts are refused.
inline constexpr std::size_t kMaxGrammarInput = 0xFFFFFFFFu;

struct GrammarError {
  std::size_t position = 0;           // farthest position of a failed attempt
  std::vector<Rule> expected;         // ascending, no repeats
  std::vector<Rule> unexpected;       // ascending, no repeats
  std::optional<std::string> custom;  // set when a limit stopped the run
};

using GrammarResult = velto::Result<PairTree, GrammarError>;

// `entry` is Rule::template_ or Rule::fill_data_pattern.
GrammarResult run_grammar(Rule entry, std::string_view text);

// Runs the template rule over `text` into `pairs`, handing each top-level
// element to `each` as soon as it is matched and dropping its pairs after:
// the run holds the pairs of one element at a time. The elements before a
// failure are handed too; the failure comes back at the end. A python_expr
// pair comes without the pairs inside it: its span is all a reader needs.
std::optional<GrammarError> run_template_grammar(std::string_view text, PairTree& pairs,
                                                 const std::function<void(PairId)>& each);

// "expected a or b", "unexpected c; expected d", or the custom text.
std::string grammar_failure_message(const GrammarError& error);

}  // namespace velto::template_parser::grammar
