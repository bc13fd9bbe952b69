// Every comment the parser reported, keyed by its document span and kind,
// with the place the layout walk ties it to. A template comment the walk
// never reaches, or one it meets that the parser never reported, fails the
// run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "template_formatter/formatter_error.h"
#include "template_formatter/source_checks.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

enum class CommentKind : std::uint8_t { TemplateComment = 0, MarkupComment = 1, OtherComment = 2 };

// From a comment token's content: `{#...`, `<!--...`, anything else.
CommentKind comment_kind(std::string_view content);

enum class AssociationKind : std::uint8_t {
  BodyLeading = 3,
  BodyTrailing = 4,
  BodyStandalone = 5,
  AttributeLeading = 6,
  AttributeTrailing = 7,
  TagStandalone = 8,
  EndTag = 9,
  InsideAttribute = 10,
};

struct InventoryKey {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  CommentKind kind = CommentKind::TemplateComment;
  friend auto operator<=>(const InventoryKey&, const InventoryKey&) = default;
};

struct InventoryEntry {
  std::string content;
  CommentKind kind = CommentKind::TemplateComment;
  std::optional<AssociationKind> association;  // markup and other comments need none
  std::optional<Span> container;
  std::optional<Span> owner;
};

using CommentInventory = std::map<InventoryKey, InventoryEntry>;

// The entries whose comment starts inside `element`, as an iterator pair.
template <class Inventory>
auto comments_in(Inventory& inventory, Span element) {
  auto first = inventory.lower_bound(InventoryKey{element.start, 0, CommentKind::TemplateComment});
  auto last = inventory.lower_bound(InventoryKey{element.end, 0, CommentKind::TemplateComment});
  return std::pair{first, last};
}

// One entry per comment span of `comments` (the first of a span wins).
// Fails with "comment span does not match its source content".
FormatResult<CommentInventory> build_comment_inventory(std::span<const template_parser::Comment> comments,
                                                       const TextIndex& document);

// Ties a comment (local offsets, placed by `base`) to its place; fails with
// "formatter comment association did not match the parser inventory".
FormatStatus associate_comment(CommentInventory& inventory, const template_parser::Comment& comment, std::uint64_t base,
                               AssociationKind kind, Span container, std::optional<Span> owner);

// "formatter could not associate N template comment(s)" when any template
// comment is still without a place.
FormatStatus check_comment_completeness(const CommentInventory& inventory);

}  // namespace velto::template_formatter
