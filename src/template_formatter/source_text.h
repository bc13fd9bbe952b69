// Position helpers over the text being formatted: columns and line suffix
// widths from one line index (no scan back to the line start per call), the
// document's newline, ASCII white space and fragment unwrapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "template_formatter/formatter_error.h"
#include "text/byte_scan.h"
#include "text/line_index.h"

namespace velto::template_formatter {

// Tab, line feed, form feed, carriage return and space.
constexpr bool is_ascii_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_ascii_blank(std::string_view text);  // true for the empty text
// `text` without ASCII white space at either end.
constexpr std::string_view trim_ascii_space(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}
bool contains_line_break(std::string_view text);

// The run of spaces and tabs that follows a line break: the indentation of
// the line it begins. A run followed by another line break indents nothing.
struct IndentRun {
  std::size_t start = 0, end = 0;
  bool blank_line = false;
};
// Each such run of `text`, in order, empty ones included. A carriage return
// and a line feed each end a line, so "\r\n" has an empty run between them.
template <class F>
void for_each_indent_run(std::string_view text, F&& f) {
  for (std::size_t i = byte_scan::find_either(text, 0, '\r', '\n'); i < text.size();
       i = byte_scan::find_either(text, i, '\r', '\n')) {
    const std::size_t start = ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    f(IndentRun{start, i, i < text.size() && (text[i] == '\r' || text[i] == '\n')});
  }
}
// Whether `text` is spaces and tabs only (true for the empty text).
constexpr bool is_indentation(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }
// `text` without its indentation runs.
std::string without_indentation(std::string_view text);
// A text element that is a whole `<!-- ... -->` comment.
bool is_markup_comment_text(std::string_view text);

// A UTF-8 text with its line index, so that a column or a suffix width costs
// a binary search and a short count, never a scan back to the line start.
class TextIndex {
 public:
  explicit TextIndex(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool is_boundary(std::uint64_t offset) const;
  // Characters from the last line break before `offset` (or the start).
  std::size_t column_of(std::size_t offset) const;
  // Characters from `offset` to the next line break (or the end).
  std::size_t suffix_width(std::size_t offset) const;
  // The line of `offset`, 0-based (an offset between "\r" and "\n" is on
  // the line the pair ends).
  std::size_t line_of(std::size_t offset) const;
  // Where the line of `offset` begins.
  std::size_t line_start_of(std::size_t offset) const;

 private:
  // Built at the first question about lines or columns: a check of spans
  // against the text asks none. One index is asked from one thread.
  const LineIndex& lines() const {
    if (!lines_) lines_.emplace(text_);
    return *lines_;
  }

  std::string_view text_;
  mutable std::optional<LineIndex> lines_;
};

// The column of a document offset, or "layout position is not valid UTF-8
// source" at an empty range there.
FormatResult<std::size_t> source_column(const TextIndex& document, std::uint64_t offset);
// The width to the end of the line, or "expression suffix is not valid
// UTF-8 source".
FormatResult<std::size_t> expression_suffix_width(const TextIndex& document, std::uint64_t offset);

// The first line terminator decides: "\r\n", "\r" or "\n" (also for none).
std::string_view detect_newline(std::string_view document);

struct UnwrappedFragment {
  std::string_view text;
  std::size_t offset = 0;  // inside the value
  bool wrapped = false;
};
// A value holding `<>` ... `</>` between white space (trimmed as the parser
// trims it) gives the text between the markers; anything else is the whole
// value at offset 0.
UnwrappedFragment unwrap_fragment(std::string_view value);

}  // namespace velto::template_formatter
