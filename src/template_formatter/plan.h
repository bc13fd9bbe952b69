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

inline constexpr std::uint64_t kNoIndentation = std::numeric_limits<std::uint64_t>::max();

// The white space from `start` to `end` becomes the document's line break
// followed by `indent` spaces; or, when it is the indentation of a line
// whose break stays (`keeps_break`), `indent` spaces alone. With
// `indentation_from`, the indentation is instead the `indent` bytes of the
// text there: a start tag's own, which its end tag copies.
struct LineBreak {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::size_t indent = 0;
  bool keeps_break = false;
  std::uint64_t indentation_from = kNoIndentation;
};

struct ExpressionRewrite {
  std::string text;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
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
  std::uint64_t body_start = 0;
  std::uint64_t body_end = 0;
  std::size_t indent = 0;
  EmbeddedLanguage language = EmbeddedLanguage::Unsupported;
  EmbeddedTag tag = EmbeddedTag::Script;
  bool has_expression_child = false;
};

// An attribute or a comment of a start tag.
struct StartTagItem {
  bool is_comment = false;
  bool has_value = false;
  bool unquoted_value = false;  // a value written without quotes
  Span value;                   // with its quotes, when has_value
  Span attribute;               // the whole attribute, or the comment
  Span key;
  // Measured by the walk in the text of its plan (a replayed item keeps
  // them: its bytes are the ones it was measured in): the characters of the
  // whole item and of its key and value, and whether a line break is among
  // them.
  std::size_t chars = 0, key_chars = 0, value_chars = 0;
  bool line_break = false, key_or_value_break = false;
  Span span() const { return attribute; }
};

struct StartTagLayout {
  std::optional<Span> empty_body_end_tag;  // the end tag right after the start tag
  std::size_t first_item = 0;              // its items: StructuralPlan::tag_items from here on
  std::size_t item_count = 0;
  std::uint64_t tag_start = 0;
  std::uint64_t tag_end = 0;
  std::uint64_t name_start = 0;
  std::uint64_t name_end = 0;
  std::uint64_t delimiter_start = 0;  // of the closing `>` or `/>`
  std::size_t indent = 0;
};

struct StructuralPlan {
  std::vector<StartTagLayout> tag_layouts;
  // The items of every tag layout, each layout's together and in order: one
  // list for the plan instead of one per tag.
  std::vector<StartTagItem> tag_items;
  std::vector<LineBreak> line_breaks;
  std::vector<ExpressionRewrite> expression_rewrites;
  std::vector<ProtectedRange> protected_ranges;
  std::vector<EmbeddedRegion> embedded_regions;
  std::vector<std::string> verbatim_bodies;
  CommentInventory comment_inventory;

  std::span<const StartTagItem> items_of(const StartTagLayout& layout) const {
    return {tag_items.data() + layout.first_item, layout.item_count};
  }
};

}  // namespace velto::template_formatter
