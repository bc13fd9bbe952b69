// Until the Python code formatter is wired in: expressions without comments
// are printed back from their syntax tree on one line, expressions with
// comments come back trimmed. Both keep the tree and the comments, so every
// check downstream holds.
#include <vector>

#include "pyast/generator.h"
#include "template_formatter/python_bridge.h"
#include "text/white_space.h"

namespace velto::template_formatter {

namespace {

bool has_comment(const pyast::ParsedSource& p) {
  for (const auto& t : p.tokens)
    if (t.kind == pyast::TokenKind::Comment) return true;
  return false;
}

// The `#` and the white space around the text are dropped, so `#note` and `# note` give the same
// entry. The views point into the source of `p`, which must outlive them.
std::vector<std::string_view> comment_texts(const pyast::ParsedSource& p) {
  std::vector<std::string_view> out;
  for (const auto& t : p.tokens)
    if (t.kind == pyast::TokenKind::Comment) out.push_back(white_space::trim(t.text(p.source).substr(1)));
  return out;
}

// Width and newline play no part in formatting here. The base class's answers on width ranges and
// purity are left in place, so a result is claimed for the asked width alone and is not offered
// for reuse.
class StandInBridge final : public PythonBridge {
 public:
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t, std::string_view) const override {
    auto parsed = pyast::parse_expression(text);
    if (!parsed.ok)
      return invariant_error("Velto accepted a Python expression that the formatter provider rejected: " +
                             parsed.error.display());
    // The syntax tree holds no comments, so printing from it would lose them; such text is only
    // trimmed.
    if (has_comment(parsed.parsed) || expression_has_suppression_comment(text))
      return std::string(white_space::trim(text));
    return pyast::generate_source(parsed.parsed.body);
  }

  std::string place_expression_tag(std::string_view formatted, std::size_t column, std::string_view newline,
                                   bool tag_spans_lines) const override {
    // The short form needs both: a tag written on one line and a result without breaks.
    if (!tag_spans_lines && !contains_break(formatted))
      return "{{ " + std::string(white_space::trim(formatted)) + " }}";
    // With LF as the only break the loop can split on it and write `newline` in its place. For a
    // tag at column 4, the lines of the expression start at column 6 and the closing braces stand
    // at column 4 again.
    const std::string lines = normalize_line_feeds(formatted);
    std::string out = "{{";
    std::size_t start = 0;
    while (true) {
      const std::size_t end = lines.find('\n', start);
      out += newline;
      out.append(column + 2, ' ');
      out.append(lines, start, end == std::string::npos ? std::string::npos : end - start);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    out += newline;
    out.append(column, ' ');
    out += "}}";
    return out;
  }

  bool expression_has_suppression_comment(std::string_view text) const override {
    auto parsed = pyast::parse_expression(text);
    if (!parsed.ok) return false;
    for (std::string_view c : comment_texts(parsed.parsed)) {
      // Blanks inside the comment are dropped before the search, so `# fmt: off` and `#fmt:off`
      // both count, wherever in the comment the words stand.
      std::string compact;
      for (char ch : c)
        if (ch != ' ' && ch != '\t') compact += ch;
      if (compact.find("fmt:off") != std::string::npos || compact.find("fmt:on") != std::string::npos ||
          compact.find("fmt:skip") != std::string::npos)
        return true;
    }
    return false;
  }

  bool same_expression_comments(const pyast::ParsedSource& a, const pyast::ParsedSource& b) const override {
    return comment_texts(a) == comment_texts(b);
  }

 private:
  static bool contains_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }
};

}  // namespace

const PythonBridge& builtin_python_bridge() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const StandInBridge bridge;
  return bridge;
}

// A CRLF pair becomes one LF and a lone CR becomes one as well: CR LF CR gives two line feeds.
std::string normalize_line_feeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace velto::template_formatter
