#pragma once
// `#` comments of a parsed expression, taken from its token stream (so a '#'
// inside any string, nested f-strings included, is never a comment).
#include <cstdint>
#include <vector>

#include "pyast/token.h"
#include "safe_eval/safe_eval.h"
#include "text/line_index.h"

namespace velto::safe_eval {

// `text` is the parsed (wrapped) text; positions are shifted back by `prefix`
// bytes and one line.
std::vector<Comment> collect_comments(std::string_view text, const std::vector<pyast::Token>& tokens,
                                      const LineIndex& lines, std::uint32_t prefix);

// A record's token: positions shifted back by `prefix` bytes and one line.
Token make_token(std::string content, std::uint32_t start, std::uint32_t end, const LineIndex& lines,
                 std::uint32_t prefix);

}  // namespace velto::safe_eval
