// The structural plan: everything one layout walk decides, as records in
// document offsets. The pass loop sorts it, renders it into byte-range edits
// and applies them; verification reads its comments, protected ranges and
// verbatim bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "template_formatter/comment_inventory.h"
#include "template_formatter/layout_settings.h"
#include "template_formatter/source_checks.h"

namespace velto::template_formatter {

// Less width than this left on a line where a layout would start its own
// lines is no room: what stands there stays on its line, its spacing
// normalized, rather than be broken into lines that end past the limit.
inline constexpr std::size_t kNarrowestWidth = 10;
// A width no expression line reaches: the formatter then breaks only where
// the expression itself asks for it.
inline constexpr std::size_t kUnboundedWidth = std::numeric_limits<std::uint32_t>::max() - 2;

// Plans are made of parsed texts, which are below 4 GiB (the grammar refuses
// larger), and a walk charges at most kMaxPlannedBytes of new text: every
// offset, size, count of characters and indent a plan records fits in 32
// bits, so its records hold them so. Two plans and their trails are held at
// once, one record per tag, attribute and expression of a large page each.
using PlanOffset = std::uint32_t;
inline constexpr std::uint64_t kMaxPlannedBytes = std::numeric_limits<PlanOffset>::max();

// A document offset that no plan records: a text's last offset is below it.
inline constexpr PlanOffset kNoIndentation = std::numeric_limits<PlanOffset>::max();

// A Span of a plan record.
struct PlanSpan {
  PlanOffset start = 0;
  PlanOffset end = 0;
  PlanSpan() = default;
  PlanSpan(PlanOffset start, PlanOffset end) : start(start), end(end) {}
  explicit PlanSpan(const Span& s)  // every span of a planned text fits
      : start(static_cast<PlanOffset>(s.start)), end(static_cast<PlanOffset>(s.end)) {}
  operator Span() const { return {start, end}; }  // NOLINT
  friend bool operator==(const PlanSpan&, const PlanSpan&) = default;
};

// The white space from `start` to `end` becomes the document's line break
// followed by `indent` spaces; or, when it is the indentation of a line
// whose break stays (`keeps_break`), `indent` spaces alone. With
// `indentation_from`, the indentation is instead the `indent` bytes of the
// text there: a start tag's own, which its end tag copies.
struct LineBreak {
  PlanOffset start = 0;
  PlanOffset end = 0;
  PlanOffset indent = 0;
  PlanOffset indentation_from = kNoIndentation;
  bool keeps_break = false;
};

// [start, end) becomes `size` bytes of the plan's rewrite text from `at`
// (StructuralPlan::text_of).
struct ExpressionRewrite {
  PlanOffset start = 0;
  PlanOffset end = 0;
  PlanOffset at = 0;
  PlanOffset size = 0;
};

struct ProtectedRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool from_skip = false;  // the target of a 'fmt: skip', not a disabled region
  friend bool operator==(const ProtectedRange&, const ProtectedRange&) = default;
};

enum class EmbeddedLanguage : std::uint8_t { JavaScript = 0, Css = 1, Unsupported = 2 };
enum class EmbeddedTag : std::uint8_t { Script = 0, Style = 1 };

struct EmbeddedRegion {
  PlanOffset body_start = 0;
  PlanOffset body_end = 0;
  PlanOffset indent = 0;
  EmbeddedLanguage language = EmbeddedLanguage::Unsupported;
  EmbeddedTag tag = EmbeddedTag::Script;
  bool has_expression_child = false;
  bool inside_kept_body = false;  // in the body of a pre and the like, byte for byte
};

// An attribute or a comment of a start tag.
struct StartTagItem {
  PlanSpan value;      // with its quotes, when has_value
  PlanSpan attribute;  // the whole attribute, or the comment
  PlanSpan key;
  // Measured by the walk in the text of its plan (a replayed item keeps
  // them: its bytes are the ones it was measured in): the characters of the
  // whole item and of its key and value, and whether a line break is among
  // them.
  PlanOffset chars = 0, key_chars = 0, value_chars = 0;
  bool is_comment : 1 = false;
  bool has_value : 1 = false;
  bool unquoted_value : 1 = false;  // a value written without quotes
  bool line_break : 1 = false, key_or_value_break : 1 = false;
  Span span() const { return attribute; }
};

struct StartTagLayout {
  std::optional<PlanSpan> empty_body_end_tag;  // the end tag right after the start tag
  PlanOffset first_item = 0;                   // its items: StructuralPlan::tag_items from here on
  PlanOffset item_count = 0;
  PlanOffset tag_start = 0;
  PlanOffset tag_end = 0;
  PlanOffset name_start = 0;
  PlanOffset name_end = 0;
  PlanOffset delimiter_start = 0;  // of the closing `>` or `/>`
  PlanOffset indent = 0;
};

struct StructuralPlan {
  std::vector<StartTagLayout> tag_layouts;
  // The items of every tag layout, each layout's together and in order: one
  // list for the plan instead of one per tag.
  std::vector<StartTagItem> tag_items;
  std::vector<LineBreak> line_breaks;
  std::vector<ExpressionRewrite> expression_rewrites;
  // The new texts of the rewrites, one after another in the order the walk
  // made them: sorting or copying the rewrites moves no text.
  std::string rewrite_text;
  std::vector<ProtectedRange> protected_ranges;
  std::vector<EmbeddedRegion> embedded_regions;
  std::vector<std::string> verbatim_bodies;
  CommentInventory comment_inventory;

  std::span<const StartTagItem> items_of(const StartTagLayout& layout) const {
    return {tag_items.data() + layout.first_item, layout.item_count};
  }
  std::string_view text_of(const ExpressionRewrite& r) const {
    const std::string_view all(rewrite_text);
    return r.at <= all.size() ? all.substr(r.at, r.size) : std::string_view();
  }
  // Appends a rewrite of [start, end) to `text`. The walk charged the text
  // (kMaxPlannedBytes), so its place in rewrite_text fits the record.
  void add_rewrite(std::uint64_t start, std::uint64_t end, std::string_view text) {
    expression_rewrites.push_back(ExpressionRewrite{static_cast<PlanOffset>(start), static_cast<PlanOffset>(end),
                                                    static_cast<PlanOffset>(rewrite_text.size()),
                                                    static_cast<PlanOffset>(text.size())});
    rewrite_text.append(text);
  }
};

}  // namespace velto::template_formatter
