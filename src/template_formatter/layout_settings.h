// The fixed measures of the formatter's layout, named once: every width it
// plans with is counted from these (header-only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velto::template_formatter {

// Columns a formatted template line may take.
inline constexpr std::size_t kTemplateLineWidth = 100;

// Columns each level of nesting adds: children, own-line attributes and
// the lines of an expression tag stand this far in from their parent.
inline constexpr std::size_t kIndentStep = 2;

// An expression tag written on one line: "{{ " + expression + " }}".
inline constexpr std::string_view kExpressionOpen = "{{ ";
inline constexpr std::string_view kExpressionClose = " }}";
inline constexpr std::size_t kExpressionDelimitersWidth = kExpressionOpen.size() + kExpressionClose.size();

// What ends a start tag.
constexpr std::string_view start_tag_delimiter(bool is_self_closing) { return is_self_closing ? "/>" : ">"; }

// Around an attribute value: `="` before it and `"` after it.
inline constexpr std::size_t kValueDelimitersWidth = 3;

// The Python formatter sees an expression as the argument of "x(": its
// lines start this many columns in, so it gets that much more line width.
inline constexpr std::uint32_t kPythonOffset = 2;

}  // namespace velto::template_formatter
