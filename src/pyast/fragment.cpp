#include "pyast/fragment.h"

#include <string>

namespace velto::pyast {

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A tag laid out over lines may begin with comment lines; the line of code
// after them stands at the tag's indentation, which is no indentation of
// the expression. Where that line's white space ends, a form feed resets
// the count to column 0 (as in Python) and keeps every offset; 0 when the
// fragment does not begin with a comment or the code starts its line.
std::size_t indented_code_after_comments(std::string_view text, const FragmentBounds& b) {
  std::size_t at = b.lead;
  while (at < b.tail && text[at] == '#') {
    while (at < b.tail && text[at] != '\n' && text[at] != '\r') ++at;
    while (at < b.tail && is_ascii_space(text[at])) ++at;
  }
  if (at == b.lead || at >= b.tail || (text[at - 1] != ' ' && text[at - 1] != '\t')) return 0;
  return at;
}

}  // namespace

FragmentBounds fragment_bounds(std::string_view text) {
  FragmentBounds b;
  while (b.lead < text.size() && is_ascii_space(text[b.lead])) ++b.lead;
  // Trailing lines that hold only white space: from the last line break
  // after which nothing but white space follows.
  b.tail = text.size();
  for (std::size_t i = text.size(); i > b.lead; --i) {
    char c = text[i - 1];
    if (c == '\n' || c == '\r') {
      b.tail = i - 1;
    } else if (c != ' ' && c != '\t' && c != '\f') {
      break;
    }
  }
  return b;
}

ParseOutcome parse_fragment(std::string_view text) {
  const FragmentBounds b = fragment_bounds(text);
  const std::size_t code = indented_code_after_comments(text, b);
  if (b.lead == 0 && b.tail == text.size() && code == 0) return parse_expression(text);
  // Blanked to line feeds rather than cut, so offsets need no shifting:
  // line feeds before and after an expression are blank lines.
  std::string masked(text);
  for (std::size_t i = 0; i < b.lead; ++i) masked[i] = '\n';
  for (std::size_t i = b.tail; i < masked.size(); ++i) masked[i] = '\n';
  if (code != 0) masked[code - 1] = '\f';
  return parse_expression(masked);
}

}  // namespace velto::pyast
