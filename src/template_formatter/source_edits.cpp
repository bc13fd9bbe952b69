/*
 * Collects replacements of byte ranges and builds the new text from them. Offsets refer to the
 * unedited text, so one edit does not shift another. layout_start_tag first decides between one
 * line and one item per line, then sends its changes through push_source_edit, which filters them.
 * Before apply_source_edits runs, the list must be sorted and free of overlaps, which
 * validate_source_edits confirms for a sorted list.
 */
#include "template_formatter/source_edits.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "template_formatter/layout_settings.h"
#include "template_formatter/source_text.h"
#include "text/utf8.h"

namespace velto::template_formatter {

namespace {

// Counted in characters and compared strictly: in a tag with several items, one of 51 puts each
// item on its own line, while one of 50 does not do so by itself. A lone item is exempt.
constexpr std::size_t kLongItem = 50;

FormatterError bad_span(std::uint64_t start, std::uint64_t end) {
  return source_invariant_error(start, end, "formatter source span is not on UTF-8 boundaries");
}

bool on_boundaries(std::string_view text, std::uint64_t start, std::uint64_t end) {
  return start <= end && end <= text.size() && utf8::is_char_boundary(text, start) && utf8::is_char_boundary(text, end);
}

FormatResult<std::string_view> read(std::string_view text, std::uint64_t start, std::uint64_t end) {
  if (!on_boundaries(text, start, end)) return bad_span(start, end);
  return text.substr(start, end - start);
}

}  // namespace

FormatStatus push_source_edit(std::string_view text, const ProtectedCover& protected_ranges,
                              std::vector<SourceEdit>& edits, std::uint64_t start, std::uint64_t end,
                              std::string_view replacement) {
  // The span is tested before the edit can be dropped, so a bad span is an error even inside a
  // protected range. An empty status does not tell the caller whether an edit was stored.
  if (!on_boundaries(text, start, end)) return bad_span(start, end);
  if (end - start == replacement.size() && text.substr(start, end - start) == replacement) return std::nullopt;
  if (protected_ranges.touches(start, end)) return std::nullopt;
  edits.push_back(SourceEdit{std::string(replacement), start, end});
  return std::nullopt;
}

FormatStatus validate_source_edits(const std::vector<SourceEdit>& edits) {
  // Starting at 1 lets empty and single lists pass. Touching edits are allowed: [3, 5) followed by
  // an insertion at 5 passes, followed by [4, 8) it fails.
  for (std::size_t i = 1; i < edits.size(); ++i)
    if (edits[i].start < edits[i - 1].end) return invariant_error("formatter produced overlapping source edits");
  return std::nullopt;
}

std::uint64_t edited_size(std::string_view text, const std::vector<SourceEdit>& edits) {
  std::uint64_t size = text.size();
  // Removing before adding keeps the unsigned size from wrapping when the edits do not overlap.
  // For 100 bytes, replacing [10, 14) by one byte gives 97.
  for (const auto& e : edits) size = size - (e.end - e.start) + e.replacement.size();
  return size;
}

std::string apply_source_edits(std::string_view text, const std::vector<SourceEdit>& edits) {
  // Only edits that lengthen the text count, so the reservation is an upper bound and the appends
  // below need no second allocation.
  std::size_t growth = 0;
  for (const auto& e : edits)
    if (e.replacement.size() > e.end - e.start) growth += e.replacement.size() - (e.end - e.start);
  std::string out;
  out.reserve(text.size() + growth);
  std::uint64_t at = 0;
  for (const auto& e : edits) {
    // `at` is the first source byte not yet copied or replaced. An edit starting before it would
    // wrap the length and copy text twice, hence the need for sorted, separate edits.
    out.append(text.substr(at, e.start - at));
    out += e.replacement;
    at = e.end;
  }
  out.append(text.substr(at));
  return out;
}

FormatStatus layout_start_tag(std::string_view text, const ProtectedCover& protected_ranges, std::string_view newline,
                              const StartTagLayout& layout, std::span<const StartTagItem> items,
                              std::vector<SourceEdit>& edits) {
  bool one_per_line = false, breaks_inside = false;
  std::size_t items_width = 0, narrowest = SIZE_MAX;
  for (const auto& item : items) {
    // On one line an item is its key, "=" and value, unless the spacing
    // around "=" is protected: then it is written whole.
    const bool whole = item.is_comment || !item.has_value || protected_ranges.touches(item.key.end, item.value.start);
    // A key of 5 and a value of 8 characters count as 14, however much space the source has around
    // the "=".
    const std::size_t chars = whole ? item.chars : item.key_chars + 1 + item.value_chars;
    items_width += chars;
    narrowest = std::min(narrowest, chars);
    // For an item that is not written whole, a break beside "=" is ignored, because it disappears
    // with the spacing.
    breaks_inside = breaks_inside || (whole ? item.line_break : item.key_or_value_break);
    if (breaks_inside || (items.size() > 1 && chars > kLongItem)) one_per_line = true;
  }
  // An unquoted value written right before "/>" (or ending in "/" before
  // ">") would take the slash in: one space stays between them.
  bool keep_space = false;
  if (!items.empty() && !items.back().is_comment && items.back().unquoted_value) {
    const StartTagItem& last = items.back();
    const bool self_closing = layout.tag_end - layout.delimiter_start == start_tag_delimiter(true).size();
    keep_space = self_closing || (last.value.end > last.value.start && last.value.end <= text.size() &&
                                  text[last.value.end - 1] == '/');
  }
  if (!one_per_line) {
    auto head = read(text, layout.tag_start, layout.name_end);
    if (!head.ok()) return std::move(head.error());
    auto delimiter = read(text, layout.delimiter_start, layout.tag_end);
    if (!delimiter.ok()) return std::move(delimiter.error());
    // items.size() stands for the one space before each item. Indent 4, a head of 4, items of 10
    // and 12 and a delimiter of 1 give 4 + 4 + 2 + 22 + 1 = 33.
    std::size_t width = layout.indent + utf8::count_chars(head.value()) + items.size() + items_width +
                        utf8::count_chars(delimiter.value()) + (keep_space ? 1 : 0);
    // The end tag of an empty body shares the line with the start tag, so both must fit together.
    if (layout.empty_body_end_tag) {
      auto end_tag = read(text, layout.empty_body_end_tag->start, layout.empty_body_end_tag->end);
      if (!end_tag.ok()) return std::move(end_tag.error());
      width += utf8::count_chars(end_tag.value());
    }
    one_per_line = width > kTemplateLineWidth;
  }
  // A tag too far right for lines of its own whose items would not fit at
  // its indent + 2 either stays on its line (unless an item already spans
  // lines): broken there, its items would only push the rest of the line
  // past the limit, further with each pass.
  const std::size_t item_indent = layout.indent + kIndentStep;
  const bool no_room = item_indent + kNarrowestWidth > kTemplateLineWidth;
  // This has to follow the other decisions, since it overrides both the width limit and the
  // long-item rule.
  if (one_per_line && !breaks_inside && no_room && item_indent + narrowest > kTemplateLineWidth) one_per_line = false;
  // These edits enter the list ahead of the separators, so it leaves here out of start order and
  // must be sorted before validate_source_edits.
  for (const auto& item : items) {
    if (item.is_comment || !item.has_value) continue;
    if (auto st = push_source_edit(text, protected_ranges, edits, item.key.end, item.value.start, "=")) return st;
  }
  if (items.empty())
    return push_source_edit(text, protected_ranges, edits, layout.name_end, layout.delimiter_start, "");
  std::string separator, closing;
  if (one_per_line) {
    separator.reserve(newline.size() + layout.indent + kIndentStep);
    separator.append(newline).append(layout.indent + kIndentStep, ' ');
    // The closing text is the separator less its last indent step: for a tag at indent 4, a
    // newline and 4 spaces instead of 6.
    closing.assign(separator, 0, newline.size() + layout.indent);
  } else {
    separator = " ";
    if (keep_space) closing = " ";
  }
  std::uint64_t previous_end = layout.name_end;
  for (const auto& item : items) {
    // The whole gap is replaced, so it may hold nothing but white space; check_start_tag_structure
    // tests for that.
    if (auto st = push_source_edit(text, protected_ranges, edits, previous_end, item.span().start, separator))
      return st;
    previous_end = item.span().end;
  }
  return push_source_edit(text, protected_ranges, edits, previous_end, layout.delimiter_start, closing);
}

}  // namespace velto::template_formatter
