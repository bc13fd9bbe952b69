// The template grammar run on a thread of its own beside the builder of the
// tree: a large template's grammar and tree building then take about the
// time of the longer of the two instead of their sum.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "template_parser/grammar/pairs.h"
#include "template_parser/grammar/run_grammar.h"

namespace velto::template_parser::grammar {

// Texts from this size on are worth a thread.
inline constexpr std::size_t kGrammarThreadMinBytes = 256 * 1024;

// As run_template_grammar: each top-level element is handed to `each` in
// order, on the calling thread, with `pairs` holding its pairs (and maybe
// others'); the failure comes back at the end. The grammar runs on a thread
// of its own, a few batches of elements ahead; when no thread can be had it
// runs here. `each` may throw: the grammar's thread then hands over nothing
// more and is joined (its grammar reads on to the end of the text) first.
std::optional<GrammarError> run_template_grammar_beside(std::string_view text, PairTree& pairs,
                                                        const std::function<void(PairId)>& each);

}  // namespace velto::template_parser::grammar
