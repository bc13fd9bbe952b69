/*
 * Gives template comments their place: a kind such as trailing or leading, the span that contains
 * them and, where there is one, the neighbour that owns them. The comments of a syntax tree are
 * filtered and sorted once, and each body then takes those lying between its elements. Comments in
 * bodies and start tags are placed by the text between them and their neighbours. The result goes
 * into the comment's inventory entry, which must exist already. Tree tokens carry local offsets,
 * and `base` shifts them to the document offsets used by the inventory and the text.
 */
#include "template_formatter/comment_association.h"

#include <algorithm>
#include <optional>
#include <span>

namespace velto::template_formatter {

namespace {

using template_parser::Comment;

Span doc_span(const template_parser::Token& t, std::uint64_t base) {
  return {base + t.start_index, base + t.end_index};
}

// Reversed bounds count as the same line, which also keeps the unsigned length from wrapping
// around.
bool same_line(const TextIndex& document, std::uint64_t from, std::uint64_t to) {
  return from > to || !contains_line_break(document.text().substr(from, to - from));
}

// Previous: the last neighbour ending at or before the comment; next: the
// first starting at or after its end. Neighbours are in order.
AssociationKind place_beside(const TextIndex& document, Span comment, const std::vector<Span>& neighbours,
                             AssociationKind trailing, AssociationKind leading, AssociationKind standalone,
                             std::optional<Span>& owner) {
  // With neighbours [0, 5) and [14, 20) and a comment at [6, 13), the search stops at the second,
  // the first to end after 6, so the previous one is [0, 5). Trailing is tried first: a comment
  // between two elements on one line goes to the one before it.
  auto after_prev = std::upper_bound(neighbours.begin(), neighbours.end(), comment.start,
                                     [](std::uint64_t p, const Span& s) { return p < s.end; });
  if (after_prev != neighbours.begin()) {
    const Span prev = *(after_prev - 1);
    if (same_line(document, prev.end, comment.start)) {
      owner = prev;
      return trailing;
    }
  }
  // Here the gap must be blank, not merely free of line breaks. Of two comments on their own lines
  // ahead of an element, the first stands alone, because the second lies in its gap.
  auto next = std::lower_bound(neighbours.begin(), neighbours.end(), comment.end,
                               [](const Span& s, std::uint64_t p) { return s.start < p; });
  if (next != neighbours.end() && next->start >= comment.end &&
      is_ascii_blank(document.text().substr(comment.end, next->start - comment.end))) {
    owner = *next;
    return leading;
  }
  owner.reset();
  return standalone;
}

}  // namespace

// Keeps pointers into `comments`, so that storage must outlive this object. The stable sort leaves
// equal starts in the parser's order, which lets gap_comments keep the first of a repeated span.
TreeComments::TreeComments(std::span<const Comment> comments) {
  for (const auto& c : comments)
    if (comment_kind(c.token.content) == CommentKind::TemplateComment) sorted_.push_back(&c);
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](const Comment* a, const Comment* b) { return a->token.start_index < b->token.start_index; });
}

void TreeComments::collect_starting_in(std::uint64_t from, std::uint64_t to, std::uint64_t hi,
                                       std::vector<const Comment*>& out) const {
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), from,
                             [](const Comment* c, std::uint64_t p) { return c->token.start_index < p; });
  for (; it != sorted_.end() && (*it)->token.start_index < to; ++it) {
    // Passed over rather than ending the loop, since a comment that starts later may still end
    // within `hi`.
    if ((*it)->token.end_index > hi) continue;
    out.push_back(*it);
  }
}

void TreeComments::gap_comments(const std::vector<Span>& elements, std::uint64_t lo, std::uint64_t hi,
                                std::vector<const Comment*>& found) const {
  found.clear();
  if (sorted_.empty()) return;
  bool ordered = true;
  // A span that runs backwards, overlaps the one before it or is out of order makes the stretches
  // between elements unusable, so the slower search below is taken instead.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].end < elements[i].start || (i > 0 && elements[i].start < elements[i - 1].end)) ordered = false;
  }
  if (ordered) {
    // Comments in elements belong to their tags or bodies: only the stretches
    // between elements are searched.
    std::uint64_t from = lo;
    // For a body [0, 50) with elements [10, 20) and [30, 40), this searches [0, 10) and [20, 30),
    // and the line after the loop adds [40, 50).
    for (const Span& e : elements) {
      if (e.start > from) collect_starting_in(from, e.start, hi, found);
      from = std::max(from, e.end);
    }
    if (hi > from) collect_starting_in(from, hi, hi, found);
  } else {
    // Takes the comments of the whole body, then drops those lying entirely inside some element.
    collect_starting_in(lo, hi, hi, found);
    std::erase_if(found, [&](const Comment* c) {
      return std::any_of(elements.begin(), elements.end(),
                         [&](const Span& e) { return e.start <= c->token.start_index && c->token.end_index <= e.end; });
    });
  }
  // Each span once, keeping the first; equal spans sit among equal starts.
  std::size_t kept = 0;
  // Compacts in place: the first `kept` slots hold the survivors. The look back stops at the first
  // different start, which is enough because `found` is ordered by start.
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Comment* c = found[i];
    bool seen = false;
    for (std::size_t o = kept; o-- > 0 && found[o]->token.start_index == c->token.start_index;)
      seen = seen || found[o]->token.end_index == c->token.end_index;
    if (!seen) found[kept++] = c;
  }
  found.resize(kept);
}

// Only the comments are in local offsets here; `neighbours` and `body` are document spans already.
// The first failure ends the loop.
FormatStatus associate_gap_comments(CommentInventory& inventory, const TextIndex& document,
                                    const std::vector<const Comment*>& comments, std::uint64_t base,
                                    const std::vector<Span>& neighbours, Span body) {
  for (const Comment* c : comments) {
    std::optional<Span> owner;
    const AssociationKind kind =
        place_beside(document, doc_span(c->token, base), neighbours, AssociationKind::BodyTrailing,
                     AssociationKind::BodyLeading, AssociationKind::BodyStandalone, owner);
    if (auto st = associate_comment(inventory, *c, base, kind, body, owner)) return st;
  }
  return std::nullopt;
}

FormatStatus associate_start_tag_comments(CommentInventory& inventory, const TextIndex& document,
                                          const template_parser::HtmlStartTag& tag, std::uint64_t base) {
  std::vector<Span> attributes;
  attributes.reserve(tag.attrs.size());
  for (const auto& a : tag.attrs) attributes.push_back(doc_span(a.token, base));
  const Span container = doc_span(tag.token, base);
  for (const auto& c : tag.comments) {
    std::optional<Span> owner;
    const AssociationKind kind =
        place_beside(document, doc_span(c.token, base), attributes, AssociationKind::AttributeTrailing,
                     AssociationKind::AttributeLeading, AssociationKind::TagStandalone, owner);
    if (auto st = associate_comment(inventory, c, base, kind, container, owner)) return st;
  }
  for (std::size_t i = 0; i < tag.attrs.size(); ++i) {
    for (const auto& c : tag.attrs[i].comments) {
      if (comment_kind(c.token.content) != CommentKind::TemplateComment) continue;
      auto it = inventory.find(
          InventoryKey{base + c.token.start_index, base + c.token.end_index, CommentKind::TemplateComment});
      if (it == inventory.end())
        return invariant_error("formatter attribute comment did not match the parser inventory");
      // A place given earlier, for instance by the loop above, is kept.
      if (it->second.association) continue;
      it->second.association = AssociationKind::InsideAttribute;
      it->second.container = attributes[i];
      it->second.owner = attributes[i];
    }
  }
  return std::nullopt;
}

// No neighbour is searched for: the container is the whole end tag and the owner is its name.
FormatStatus associate_end_tag_comments(CommentInventory& inventory, const template_parser::HtmlEndTag& tag,
                                        std::uint64_t base) {
  for (const auto& c : tag.comments) {
    if (auto st = associate_comment(inventory, c, base, AssociationKind::EndTag, doc_span(tag.token, base),
                                    doc_span(tag.name, base)))
      return st;
  }
  return std::nullopt;
}

}  // namespace velto::template_formatter
