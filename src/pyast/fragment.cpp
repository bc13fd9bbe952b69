#include "pyast/fragment.h"

#include <string>

namespace velto::pyast {

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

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
  if (b.lead == 0 && b.tail == text.size()) return parse_expression(text);
  // Blanked to line feeds rather than cut, so offsets need no shifting:
  // line feeds before and after an expression are blank lines.
  std::string masked(text);
  for (std::size_t i = 0; i < b.lead; ++i) masked[i] = '\n';
  for (std::size_t i = b.tail; i < masked.size(); ++i) masked[i] = '\n';
  return parse_expression(masked);
}

}  // namespace velto::pyast
