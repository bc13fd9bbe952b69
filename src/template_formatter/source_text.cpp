/*
 * Answers questions about columns, line widths, white space and newlines without changing the
 * text. TextIndex methods look positions up in the line index, and source_column and
 * expression_suffix_width put a boundary test in front of them, turning a bad offset into an
 * error. column_of and suffix_width do not make that test themselves.
 */
#include "template_formatter/source_text.h"

#include <algorithm>
#include <cstring>

#include "template_parser/parser/context.h"
#include "text/utf8.h"

namespace velto::template_formatter {

bool is_ascii_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_space(c); });
}

// Two scans by memchr beat one that tests each byte against a set.
bool contains_line_break(std::string_view text) {
  // Runs only after the empty test below, because an empty view may hold a null pointer, which
  // memchr must not be given.
  const auto has = [text](char c) { return std::memchr(text.data(), c, text.size()) != nullptr; };
  return !text.empty() && (has('\n') || has('\r'));
}

std::string without_indentation(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t kept = 0;
  // Each run starts after its line break, so the breaks stay: "a\n  b" becomes "a\nb". Spaces
  // before the first break are kept.
  for_each_indent_run(text, [&](const IndentRun& run) {
    out.append(text.substr(kept, run.start - kept));
    kept = run.end;
  });
  out.append(text.substr(kept));
  return out;
}

bool is_markup_comment_text(std::string_view text) { return text.starts_with("<!--") && text.ends_with("-->"); }

bool TextIndex::is_boundary(std::uint64_t offset) const {
  return offset <= text_.size() && utf8::is_char_boundary(text_, static_cast<std::size_t>(offset));
}

std::size_t TextIndex::column_of(std::size_t offset) const {
  // The index keeps "\r\n" as one break; an offset between the two starts a line too.
  if (offset > 0 && text_[offset - 1] == '\r') return 0;
  // The index counts columns from 1, callers from 0.
  return lines().at(offset).column - 1;
}

std::size_t TextIndex::suffix_width(std::size_t offset) const {
  if (offset < text_.size() && (text_[offset] == '\r' || text_[offset] == '\n')) return 0;
  const LineIndex& index = lines();
  const LineCol here = index.at(offset);
  std::size_t end = text_.size();
  // `here.line` counts from 1 while line_start counts from 0, so the same number names the
  // following line.
  if (here.line < index.line_count()) {
    // The next line starts right after the break that ends this one.
    end = index.line_start(here.line) - 1;
    // Steps back over both bytes of "\r\n". In "ab\r\ncd" the next line starts at 4, so end goes
    // from 3 to 2 and the width from offset 1 is 1.
    if (end > 0 && text_[end] == '\n' && text_[end - 1] == '\r') --end;
  }
  if (end <= offset) return 0;
  return index.at(end).column - here.column;
}

std::size_t TextIndex::line_of(std::size_t offset) const { return lines().line_of(offset); }

std::size_t TextIndex::line_start_of(std::size_t offset) const { return lines().line_start(line_of(offset)); }

FormatResult<std::size_t> source_column(const TextIndex& document, std::uint64_t offset) {
  if (!document.is_boundary(offset))
    return source_invariant_error(offset, offset, "layout position is not valid UTF-8 source");
  return document.column_of(static_cast<std::size_t>(offset));
}

FormatResult<std::size_t> expression_suffix_width(const TextIndex& document, std::uint64_t offset) {
  if (!document.is_boundary(offset))
    return source_invariant_error(offset, offset, "expression suffix is not valid UTF-8 source");
  return document.suffix_width(static_cast<std::size_t>(offset));
}

std::string_view detect_newline(std::string_view document) {
  const std::size_t i = byte_scan::find_either(document, 0, '\r', '\n');
  if (i == document.size() || document[i] == '\n') return "\n";
  // The bound is tested first, so a document whose only break is a final "\r" gives "\r".
  return i + 1 < document.size() && document[i + 1] == '\n' ? "\r\n" : "\r";
}

UnwrappedFragment unwrap_fragment(std::string_view value) {
  if (auto split = template_parser::split_fragment_value(value)) return {split->inner, split->start, true};
  return {value, 0, false};
}

}  // namespace velto::template_formatter
