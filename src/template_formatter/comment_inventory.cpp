/*
 * Records the comments reported by the parser, lets the layout walk give them a place, and finally
 * counts the template comments left without one. The inventory has to be built before a comment
 * can be associated, and the completeness check is meaningful only once the walk is done.
 * Associating never adds an entry, so an unknown comment is an error.
 */
#include "template_formatter/comment_inventory.h"

#include <span>
#include <string>

namespace velto::template_formatter {

CommentKind comment_kind(std::string_view content) {
  if (content.size() >= 2 && content.substr(0, 2) == "{#") return CommentKind::TemplateComment;
  if (content.size() > 3 && content.substr(0, 4) == "<!--") return CommentKind::MarkupComment;
  return CommentKind::OtherComment;
}

FormatResult<CommentInventory> build_comment_inventory(std::span<const template_parser::Comment> comments,
                                                       const TextIndex& document) {
  CommentInventory inventory;
  for (const auto& c : comments) {
    const auto& t = c.token;
    // The range is checked before the text is cut, and the length before the content is compared.
    // No base is added, so these offsets must already be the document's.
    if (!is_valid_slice(document, t.start_index, t.end_index) || t.end_index - t.start_index != t.content.size() ||
        document.text().substr(t.start_index, t.content.size()) != t.content)
      return source_invariant_error(t.start_index, t.end_index, "comment span does not match its source content");
    const CommentKind kind = comment_kind(t.content);
    inventory.try_emplace(InventoryKey{t.start_index, t.end_index, kind},
                          InventoryEntry{t.content.str(), kind, {}, {}, {}});
  }
  return inventory;
}

// The kind is part of the key, so it is worked out again from the content. A second call for the
// same comment replaces its earlier place.
FormatStatus associate_comment(CommentInventory& inventory, const template_parser::Comment& comment, std::uint64_t base,
                               AssociationKind kind, Span container, std::optional<Span> owner) {
  const auto& t = comment.token;
  auto it = inventory.find(InventoryKey{base + t.start_index, base + t.end_index, comment_kind(t.content)});
  if (it == inventory.end()) return invariant_error("formatter comment association did not match the parser inventory");
  it->second.association = kind;
  it->second.container = container;
  it->second.owner = owner;
  return std::nullopt;
}

FormatStatus check_comment_completeness(const CommentInventory& inventory) {
  std::size_t missing = 0;
  for (const auto& [key, entry] : inventory)
    if (entry.kind == CommentKind::TemplateComment && !entry.association) ++missing;
  if (missing == 0) return std::nullopt;
  return invariant_error("formatter could not associate " + std::to_string(missing) + " template comment(s)");
}

}  // namespace velto::template_formatter
