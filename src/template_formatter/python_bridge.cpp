#include "template_formatter/python_bridge.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "template_formatter/layout_settings.h"
#include "template_formatter/python/python_expression.h"
#include "template_formatter/python_projection.h"
#include "template_formatter/template_expression.h"
#include "text/white_space.h"

namespace velto::template_formatter {

namespace {

std::uint32_t clamp32(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Text that parses as an expression only inside parentheses.
bool needs_parentheses(std::string_view text) { return parse_template_expression(text).in_parentheses; }

// The text inside a formatted "(" ... ")", re-indented; nullopt when the
// text is not so enclosed. Whether the two match, the projection tells.
std::optional<std::string> inside_parentheses(std::string_view formatted) {
  if (formatted.size() < 2 || formatted.front() != '(' || formatted.back() != ')') return std::nullopt;
  return std::string(white_space::trim(dedent_block(formatted.substr(1, formatted.size() - 2))));
}

bool same_projection(std::string_view a, std::string_view b) {
  auto x = project_python_expression(a, "template expression");
  auto y = project_python_expression(b, "template expression");
  return x.ok() && y.ok() && x.value() == y.value();
}

class BuiltinBridge final : public PythonBridge {
 public:
  FormatResult<std::string> format_python_expression(std::string_view text, std::size_t width,
                                                     std::string_view newline) const override {
    WidthRange same;
    return format_python_expression_over_widths(text, width, newline, same);
  }

  FormatResult<std::string> format_python_expression_over_widths(std::string_view text, std::size_t width,
                                                                 std::string_view newline,
                                                                 WidthRange& same) const override {
    // Every answer below is decided by the formatting attempts it looks at.
    // (Past the largest line width, each width stands alone.)
    const bool alone = width > std::numeric_limits<std::uint32_t>::max() - kPythonOffset;
    same = alone ? WidthRange{width, width} : WidthRange{};
    const auto looked_at = [&same, alone](const PythonFormatResult& r) {
      if (alone) return;
      same.low = std::max<std::size_t>(same.low, r.same_low);
      same.high = std::min<std::size_t>(same.high, r.same_high);
    };
    PythonFormatResult result = template_formatter::format_python_expression(text, clamp32(width), newline);
    looked_at(result);
    if (result.ok) return std::move(result.text);
    // Templates read an expression as if it stood in parentheses (a line
    // may break inside an operation); one that needs them, or one whose
    // layout over lines keeps the formatter's parentheses after a comment,
    // is formatted in them. Parentheses the formatter keeps for a comment's
    // sake are the template's own: without them the comment has its
    // neighbours as written.
    const bool needs = needs_parentheses(text);
    if (!needs && result.refusal != kChangedPythonComments) return invariant_error(std::move(result.refusal));
    std::string wrapped = "(\n";
    wrapped.append(text);
    wrapped.append("\n)");
    PythonFormatResult in_parentheses = template_formatter::format_python_expression(wrapped, clamp32(width), newline);
    looked_at(in_parentheses);
    if (!in_parentheses.ok) return invariant_error(std::move(needs ? in_parentheses.refusal : result.refusal));
    if (same_projection(text, in_parentheses.text)) return std::move(in_parentheses.text);
    if (std::optional<std::string> inner = inside_parentheses(in_parentheses.text);
        inner && same_projection(text, *inner))
      return std::move(*inner);
    return invariant_error(std::string(kChangedPythonComments));
  }

  std::string place_expression_tag(std::string_view formatted, std::size_t column, std::string_view newline,
                                   bool tag_spans_lines) const override {
    return template_formatter::place_expression_tag(formatted, clamp32(column), newline, tag_spans_lines);
  }

  bool expression_has_suppression_comment(std::string_view text) const override {
    // A directive is a comment, and a comment needs a '#': no parse without one.
    if (text.find('#') == std::string_view::npos) return false;
    return template_formatter::expression_has_suppression_comment(text);
  }

  bool same_expression_comments(const pyast::ParsedSource& a, const pyast::ParsedSource& b) const override {
    return expression_comments_equal(collect_expression_comments(a.source, a.tokens),
                                     collect_expression_comments(b.source, b.tokens));
  }

  bool answers_are_pure() const override { return true; }
};

}  // namespace

const PythonBridge& builtin_python_bridge() {
  static const BuiltinBridge bridge;
  return bridge;
}

}  // namespace velto::template_formatter
