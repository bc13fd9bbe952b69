// What the layout walk needs of the Python expression formatter: format one
// expression, lay it back into its `{{ }}` tag, recognise the formatter's own
// suppression comments, and compare the comments of two parsed snippets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pyast/parser.h"
#include "template_formatter/formatter_error.h"

namespace velto::template_formatter {

// Width budgets, both ends included.
struct WidthRange {
  std::size_t low = 0;
  std::size_t high = SIZE_MAX;
};

class PythonBridge {
 public:
  virtual ~PythonBridge() = default;
  // The formatted expression (or a refusal of kind Invariant).
  virtual FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                             std::string_view newline) const = 0;
  // The same answer, and in `same` the widths that give this very answer
  // (`width` among them). A bridge that cannot tell gives `width` alone.
  virtual FormatResult<std::string> format_python_expression_over_widths(std::string_view text, std::size_t width,
                                                                         std::string_view newline,
                                                                         WidthRange& same) const {
    same = WidthRange{width, width};
    return format_python_expression(text, width, newline);
  }
  // The whole replacement of an expression tag, from `{{` to `}}`.
  virtual std::string place_expression_tag(std::string_view formatted, std::size_t column, std::string_view newline,
                                           bool tag_spans_lines) const = 0;
  // False for text that does not parse as an expression.
  virtual bool expression_has_suppression_comment(std::string_view text) const = 0;
  // The same comments, with the same neighbours, in the same places.
  virtual bool same_expression_comments(const pyast::ParsedSource& a, const pyast::ParsedSource& b) const = 0;
  // True when every answer depends on the arguments alone, so one run may
  // reuse an answer it has already had (see MemoizedPythonBridge). A pure
  // bridge may be asked from two threads at once.
  virtual bool answers_are_pure() const { return false; }
};

// The bridge the formatter uses.
const PythonBridge& builtin_python_bridge();

}  // namespace velto::template_formatter
