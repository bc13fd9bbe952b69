/*
 * Turns a script or style body into lines that can be indented afresh, and tells whether a text
 * opens with bytes that matter only at its very start. Reframing works on views into the
 * normalized text: it splits them into lines, trims the blank edges, measures the shared
 * indentation and copies out the rest.
 */
#include "template_formatter/embedded/body_reframe.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "template_formatter/python/python_expression.h"
#include "template_formatter/source_text.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::template_formatter {

namespace {

// Counts bytes to cut, not columns, so a tab weighs the same as a space.
std::size_t indentation(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return n;
}

}  // namespace

std::string reframe_embedded_body(std::string_view text) {
  std::string buffer;
  // The view may point into `buffer`, so `buffer` has to live as long as `lines` does.
  const std::string_view normalized = normalize_newlines(text, buffer);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t lf = normalized.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(normalized.substr(start));
      break;
    }
    lines.push_back(normalized.substr(start, lf - start));
    start = lf + 1;
  }
  std::size_t first = 0;
  std::size_t last = lines.size();
  while (first < last && is_ascii_blank(lines[first])) ++first;
  while (last > first && is_ascii_blank(lines[last - 1])) --last;
  if (first == last) return {};

  // Line `first` is not blank, so this always ends as a real length: indentations of 4, 2 and 6
  // give 2.
  std::size_t common = std::string_view::npos;
  for (std::size_t i = first; i < last; ++i)
    if (!is_ascii_blank(lines[i])) common = std::min(common, indentation(lines[i]));

  std::string out;
  out.reserve(normalized.size());
  for (std::size_t i = first; i < last; ++i) {
    if (i != first) out += '\n';
    const std::string_view line = lines[i];
    // Only a blank line can be shorter than `common`; it is kept as it is, because substr would
    // throw past its end.
    out.append(line.size() >= common ? line.substr(common) : line);
  }
  return out;
}

bool starts_with_language_sentinel(std::string_view text, EmbeddedLanguage language) {
  if (text.starts_with("\xEF\xBB\xBF")) return true;
  if (language == EmbeddedLanguage::Css) {
    if (text.size() < 8) return false;
    if (text.size() > 8 && utf8::is_continuation(text[8])) return false;
    if (!ascii::iequals(text.substr(0, 8), "@charset")) return false;
    return true;
  }
  if (language == EmbeddedLanguage::JavaScript) return text.starts_with("#!");
  return false;
}

}  // namespace velto::template_formatter
