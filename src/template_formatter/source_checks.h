// Proofs that each syntax-tree record the formatter relies on sits exactly
// where it says: on character boundaries, holding its recorded content, in
// order, with only white space between. A failure means the tree and the
// text disagree; it carries the offending span in document offsets.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "template_formatter/formatter_error.h"
#include "template_formatter/source_text.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// The text a syntax tree was parsed from, placed inside the document.
struct SourceView {
  const TextIndex* document = nullptr;
  std::string_view source;
  std::uint64_t base = 0;
};

// label + " span does not match its source content".
FormatStatus check_span_matches_source(const SourceView& view, const template_parser::Token& token,
                                       std::string_view label);
// "template body span is not valid UTF-8 source" (local offsets in).
FormatStatus check_body_span(const SourceView& view, std::uint64_t lo, std::uint64_t hi);
// "template element span is not valid UTF-8 source" (local offsets in).
FormatStatus check_element_span(const SourceView& view, Span local);
// Layout items of a body in document offsets, sorted; [lo, hi) in document offsets.
FormatStatus check_layout_items(const TextIndex& document, const std::vector<Span>& items, std::uint64_t lo,
                                std::uint64_t hi);
FormatStatus check_gap(const TextIndex& document, Span gap);
// The closing `/>` or `>` of a start tag (document span of its token).
FormatStatus check_start_tag_delimiter(const TextIndex& document, Span tag, bool is_self_closing);
// Items (attributes and comments) sorted by start, in document offsets.
FormatStatus check_start_tag_structure(const TextIndex& document, Span tag, Span name, std::uint64_t delimiter_start,
                                       const std::vector<Span>& items);
// A slice [start, end) of the document, on character boundaries.
bool is_valid_slice(const TextIndex& document, std::uint64_t start, std::uint64_t end);

}  // namespace velto::template_formatter
