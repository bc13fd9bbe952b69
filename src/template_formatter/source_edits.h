// Byte-range edits of one pass: planned against the pass's text, dropped
// when they change nothing or touch a protected range, checked for overlap,
// applied in one copy.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "template_formatter/formatter_error.h"
#include "template_formatter/plan.h"
#include "template_formatter/protected_ranges.h"

namespace velto::template_formatter {

struct SourceEdit {
  std::string replacement;
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // equal to start for an insertion
};

// Fails only on a span off the text's character boundaries.
FormatStatus push_source_edit(std::string_view text, const ProtectedCover& protected_ranges,
                              std::vector<SourceEdit>& edits, std::uint64_t start, std::uint64_t end,
                              std::string_view replacement);
// Edits sorted by (start, end): none may start before the one before it ends.
FormatStatus validate_source_edits(const std::vector<SourceEdit>& edits);
// The length of the text the edits make.
std::uint64_t edited_size(std::string_view text, const std::vector<SourceEdit>& edits);
std::string apply_source_edits(std::string_view text, const std::vector<SourceEdit>& edits);

// Attributes stay on the tag's line, one space apart, or go one per line at
// the tag's indent + 2 with the delimiter back at the tag's indent. An
// item's text on one line is the attribute's key, "=" and value with the
// spacing around "=" removed (unless protected), or the comment; its width
// comes from the measures the walk gave it.
FormatStatus layout_start_tag(std::string_view text, const ProtectedCover& protected_ranges, std::string_view newline,
                              const StartTagLayout& layout, std::span<const StartTagItem> items,
                              std::vector<SourceEdit>& edits);

}  // namespace velto::template_formatter
