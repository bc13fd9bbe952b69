#pragma once
// The bridge between templates and the built-in Python expression formatter:
// format one expression and prove the result (it parses, has the same syntax
// tree and the same comments in the same places), lay it back into its
// `{{ ... }}` tag, and the text utilities these need.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pyast/parser.h"
#include "pyast/token.h"
#include "template_formatter/source_text.h"  // contains_line_break

namespace velto::template_formatter {

// The refusal of a result whose comments have other neighbours or lines.
inline constexpr std::string_view kChangedPythonComments = "Python expression provider changed Python comments";

// Name, version and revision of the built-in formatter: "name@version+rev".
std::string_view python_expression_provider_identity();

// A formatted expression, or the refusal message. Every refusal is an
// invariant failure without range or diagnostic; the caller wraps `refusal`
// into its error value unchanged.
struct PythonFormatResult {
  bool ok = false;
  std::string text;
  std::string refusal;
  // The width budgets, both ends included, that give this very result (the
  // asked width among them): only printing looks at the width.
  std::uint32_t same_low = 0;
  std::uint32_t same_high = UINT32_MAX;
};

// `width`: the column budget (the Python formatter's line width is width + kPythonOffset).
// `newline`: "\n", "\r\n" or "\r", the document's first line break.
PythonFormatResult format_python_expression(std::string_view text, std::uint32_t width, std::string_view newline);

// The replacement of a whole expression tag, from "{{" to "}}". `column` is
// where "{{" stands; `tag_spans_lines`: the tag as written held a line break.
std::string place_expression_tag(std::string_view formatted, std::uint32_t column, std::string_view newline,
                                 bool tag_spans_lines);

// One comment of a parsed snippet, with the significant tokens around it
// written as "Kind:text".
struct ExpressionComment {
  std::string text;
  std::optional<std::string> token_before;
  std::optional<std::string> token_after;
  bool trailing = false;
  bool operator==(const ExpressionComment&) const = default;
};

std::vector<ExpressionComment> collect_expression_comments(std::string_view source,
                                                           std::span<const pyast::Token> tokens);
bool expression_comments_equal(const std::vector<ExpressionComment>& a, const std::vector<ExpressionComment>& b);

// False when the text does not parse as an expression.
bool expression_has_suppression_comment(std::string_view text);
bool has_suppression_comment(std::string_view source, std::span<const pyast::Token> tokens);

enum class SuppressionComment : std::uint8_t { None, Off, On, Skip };
// Classifies one comment's source text (from its "#").
SuppressionComment classify_suppression_comment(std::string_view comment);

// CRLF pairs and lone CRs become LF. Returns `text` itself when it holds no
// CR, else a view of `buffer`, which receives the normalized copy.
std::string_view normalize_newlines(std::string_view text, std::string& buffer);

// Removes the common indentation of the non-blank lines after dropping line
// feeds at both ends. Lines that begin inside a multi-line string literal
// are neither measured nor moved: their text is part of the string's value.
std::string dedent_block(std::string_view text);

// The module parse of `wrapper` ("x((", newline, `text`, newline, "))",
// newline) made from `fragment`, the parse_fragment result of `text`,
// instead of parsing the wrapper again: the tokens and tree the module parse
// gives, written into `out` (whose buffers are reused; its arena is not
// used). The fragment's nodes move to their wrapper positions and stay in
// its arena; `wrapper` must outlive `out`. False when the fragment's tokens
// change indentation or a CR meets an LF at the text's ends (parse the
// wrapper then).
bool wrapper_from_fragment(pyast::ParsedSource& fragment, std::string_view text, std::string_view wrapper,
                           std::size_t newline_size, pyast::ParsedSource& out);

// For each line of `text` (split at LF after normalize_newlines): true when
// the line begins inside a string literal, so re-indenting must skip it.
// All false when the text does not tokenize.
std::vector<bool> lines_inside_strings(std::string_view text);

}  // namespace velto::template_formatter
