/*
 * Tests recorded spans against the bytes they claim to cover and reports the first mismatch as an
 * error in document offsets; an empty status means the check passed. Functions taking a SourceView
 * get local offsets and add its base for the error, while those taking a TextIndex already work in
 * document offsets. Bounds are tested before a substring is cut, because the cutting helper does
 * no tests of its own. No state is kept between calls, so the checks can run in any order.
 */
#include "template_formatter/source_checks.h"

#include <string>

#include "template_formatter/layout_settings.h"
#include "text/utf8.h"

namespace velto::template_formatter {

namespace {

// The order of the tests matters: both offsets are known to lie inside the text before
// is_char_boundary looks at them. An empty span passes if its offset is a boundary.
bool is_slice_of(std::string_view text, std::uint64_t start, std::uint64_t end) {
  return start <= end && end <= text.size() && utf8::is_char_boundary(text, start) && utf8::is_char_boundary(text, end);
}

// The slice test runs first so that end - start cannot wrap and substr cannot throw; comparing
// lengths then rejects most mismatches without reading the content.
bool holds_at(std::string_view text, std::uint64_t start, std::uint64_t end, std::string_view content) {
  return is_slice_of(text, start, end) && end - start == content.size() && text.substr(start, end - start) == content;
}

// The caller must have passed the span through is_valid_slice. A start past the text makes substr
// throw, and an end before start wraps the length, which would return everything up to the end of
// the text.
std::string_view slice(const TextIndex& document, std::uint64_t start, std::uint64_t end) {
  return document.text().substr(start, end - start);
}

}  // namespace

bool is_valid_slice(const TextIndex& document, std::uint64_t start, std::uint64_t end) {
  return is_slice_of(document.text(), start, end);
}

FormatStatus check_span_matches_source(const SourceView& view, const template_parser::Token& token,
                                       std::string_view label) {
  const std::uint64_t start = token.start_index;
  const std::uint64_t end = token.end_index;
  const std::string_view document = view.document->text();
  // The source is usually the document's own bytes at `base`: there the
  // second comparison would read the same bytes again, and when the source
  // is the whole document it would check the very span the first did.
  const bool same_bytes = view.base <= document.size() && view.source.size() <= document.size() - view.base &&
                          view.source.data() == document.data() + view.base;
  const bool whole = same_bytes && view.base == 0 && view.source.size() == document.size();
  // A source stored apart from the document is compared with the content in both places: with base
  // 10, a token at 3..7 must match at 3..7 of the source and at 13..17 of the document. Shared
  // bytes need no second comparison, but the shifted offsets must still be character boundaries of
  // the document.
  if (holds_at(view.source, start, end, token.content) &&
      (whole || (same_bytes ? is_slice_of(document, view.base + start, view.base + end)
                            : holds_at(document, view.base + start, view.base + end, token.content))))
    return std::nullopt;
  return source_invariant_error(view.base + start, view.base + end,
                                std::string(label) + " span does not match its source content");
}

FormatStatus check_body_span(const SourceView& view, std::uint64_t lo, std::uint64_t hi) {
  if (is_slice_of(view.source, lo, hi)) return std::nullopt;
  return source_invariant_error(view.base + lo, view.base + hi, "template body span is not valid UTF-8 source");
}

FormatStatus check_element_span(const SourceView& view, Span local) {
  if (is_slice_of(view.source, local.start, local.end)) return std::nullopt;
  return source_invariant_error(view.base + local.start, view.base + local.end,
                                "template element span is not valid UTF-8 source");
}

FormatStatus check_layout_items(const TextIndex& document, const std::vector<Span>& items, std::uint64_t lo,
                                std::uint64_t hi) {
  // Starting at lo holds the first item to the start of the body by the same test that keeps later
  // items apart. Items may touch: after [10, 14), an item [14, 20) passes and [13, 20) fails.
  // Space between items is not looked at here; check_gap does that.
  std::uint64_t previous_end = lo;
  for (const Span& item : items) {
    if (item.start < previous_end || item.end > hi)
      return source_invariant_error(item.start, item.end, "body items overlap or lie outside their body");
    // An inverted item such as [16, 12) can pass the range test above, so it is caught here,
    // before its end could move previous_end backwards.
    if (item.end < item.start || !document.is_boundary(item.start) || !document.is_boundary(item.end))
      return source_invariant_error(item.start, item.end, "body item is not valid UTF-8 source");
    previous_end = item.end;
  }
  return std::nullopt;
}

FormatStatus check_gap(const TextIndex& document, Span gap) {
  if (!is_valid_slice(document, gap.start, gap.end))
    return source_invariant_error(gap.start, gap.end, "structural body gap is not valid UTF-8 source");
  // An empty gap passes, since the empty text counts as blank.
  if (!is_ascii_blank(slice(document, gap.start, gap.end)))
    return source_invariant_error(gap.start, gap.end, "body gap contains non-whitespace source");
  return std::nullopt;
}

FormatStatus check_start_tag_delimiter(const TextIndex& document, Span tag, bool is_self_closing) {
  const std::string_view delimiter = start_tag_delimiter(is_self_closing);
  // Without this guard the subtraction below would wrap for a tag that ends before offset 2 or 1.
  // A self-closing tag ending at 20 is then compared at 18..20.
  if (tag.end < delimiter.size())
    return source_invariant_error(tag.start, tag.end, "start tag is shorter than its delimiter");
  const std::uint64_t start = tag.end - delimiter.size();
  if (!is_valid_slice(document, start, tag.end) || slice(document, start, tag.end) != delimiter)
    return source_invariant_error(start, tag.end, "start tag delimiter does not match its parser flag");
  return std::nullopt;
}

FormatStatus check_start_tag_structure(const TextIndex& document, Span tag, Span name, std::uint64_t delimiter_start,
                                       const std::vector<Span>& items) {
  if (name.start < tag.start || name.end > tag.end || name.start > name.end || delimiter_start < name.end ||
      delimiter_start < tag.start)
    return source_invariant_error(tag.start, tag.end, "start tag child span lies outside its tag");
  std::uint64_t previous_end = name.end;
  for (const Span& item : items) {
    // Order is settled before the gap is cut. With a name ending at 4, items 5..12 and 13..20 and
    // the delimiter at 21, the gaps checked are 4..5, 12..13 and, after the loop, 20..21.
    if (item.start < previous_end || item.end > delimiter_start || item.end < item.start)
      return source_invariant_error(item.start, item.end, "start tag items overlap or are out of order");
    if (!is_valid_slice(document, previous_end, item.start) ||
        !is_ascii_blank(slice(document, previous_end, item.start)))
      return source_invariant_error(previous_end, item.start, "start tag item gap contains non-whitespace source");
    previous_end = item.end;
  }
  // With no items this gap runs from the name straight to the delimiter.
  if (!is_valid_slice(document, previous_end, delimiter_start) ||
      !is_ascii_blank(slice(document, previous_end, delimiter_start)))
    return source_invariant_error(previous_end, delimiter_start,
                                  "start tag delimiter gap contains non-whitespace source");
  return std::nullopt;
}

}  // namespace velto::template_formatter
