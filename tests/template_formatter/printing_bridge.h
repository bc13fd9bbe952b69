// Test bridges. PrintingBridge formats a comment-free expression by printing
// its syntax tree back on one line (so tests show the formatter's paths
// without depending on the layout choices of the Python code formatter);
// everything else goes to the built-in bridge.
#pragma once

#include <string>

#include "pyast/generator.h"
#include "pyast/parser.h"
#include "template_formatter/python_bridge.h"
#include "text/white_space.h"

namespace velto::template_formatter::testing {

class PrintingBridge : public PythonBridge {
 public:
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                     std::string_view newline) const override {
    auto parsed = pyast::parse_expression(text);
    if (!parsed.ok) return builtin().format_python_expression(text, width, newline);
    for (const auto& t : parsed.parsed.tokens)
      if (t.kind == pyast::TokenKind::Comment) return builtin().format_python_expression(text, width, newline);
    return pyast::generate_source(parsed.parsed.body);
  }
  std::string place_expression_tag(std::string_view formatted, std::size_t column, std::string_view newline,
                                   bool tag_spans_lines) const override {
    return builtin().place_expression_tag(formatted, column, newline, tag_spans_lines);
  }
  bool expression_has_suppression_comment(std::string_view text) const override {
    return builtin().expression_has_suppression_comment(text);
  }
  bool same_expression_comments(const pyast::ParsedSource& a, const pyast::ParsedSource& b) const override {
    return builtin().same_expression_comments(a, b);
  }

 private:
  static const PythonBridge& builtin() { return builtin_python_bridge(); }
};

// Every expression comes back `growth` bytes longer than it went in: a run
// never settles. Counts the expressions it was given.
class GrowingBridge : public PrintingBridge {
 public:
  explicit GrowingBridge(std::size_t growth) : growth_(growth) {}
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t,
                                                     std::string_view) const override {
    ++calls;
    return std::string(white_space::trim(text)) + "+" + std::string(growth_ - 1, '0');
  }
  mutable std::size_t calls = 0;

 private:
  std::size_t growth_;
};

}  // namespace velto::template_formatter::testing
