/*
 * Turns offsets in the wrapped text into records in the caller's coordinates, and makes two of
 * them for each comment token.
 */
#include "safe_eval/comments.h"

namespace velto::safe_eval {

Token make_token(std::string content, std::uint32_t start, std::uint32_t end, const LineIndex& lines,
                 std::uint32_t prefix) {
  Token t;
  t.content = std::move(content);
  // Offsets inside the prefix clamp to 0 instead of wrapping around: with prefix 2, 5 becomes 3
  // and 1 becomes 0.
  t.start_index = start > prefix ? start - prefix : 0;
  t.end_index = end > prefix ? end - prefix : 0;
  const LineCol lc = lines.at(start);
  // The wrapper's own first line is not the caller's.
  t.line_col = LineCol{lc.line > 1 ? lc.line - 1 : 1, lc.column};
  return t;
}

std::vector<Comment> collect_comments(std::string_view text, const std::vector<pyast::Token>& tokens,
                                      const LineIndex& lines, std::uint32_t prefix) {
  std::vector<Comment> out;
  for (const pyast::Token& tok : tokens) {
    if (tok.kind != pyast::TokenKind::Comment) continue;
    std::string_view whole = tok.text(text);
    Comment c;
    c.token = make_token(std::string(whole), tok.start, tok.end, lines, prefix);
    // Skips the one-byte '#'; a bare '#' gives an empty value whose start equals its end.
    c.value = make_token(std::string(whole.substr(1)), tok.start + 1, tok.end, lines, prefix);
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace velto::safe_eval
