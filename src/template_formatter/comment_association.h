// Where each template comment belongs: a body gap beside an element, a start
// tag beside an attribute, an end tag, or the inside of an attribute.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "template_formatter/comment_inventory.h"
#include "template_formatter/source_checks.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// The template comments of one syntax tree (every nesting level), sorted
// once by start so that each body finds its own by binary search.
class TreeComments {
 public:
  explicit TreeComments(std::span<const template_parser::Comment> comments);

  // The comments of the body [lo, hi) (local offsets) that lie in no
  // element; `elements` are the local element spans in body order. Each
  // span once, ordered by start, equal starts in the parser's order; into
  // `out`, reusing its memory.
  void gap_comments(const std::vector<Span>& elements, std::uint64_t lo, std::uint64_t hi,
                    std::vector<const template_parser::Comment*>& out) const;

 private:
  void collect_starting_in(std::uint64_t from, std::uint64_t to, std::uint64_t hi,
                           std::vector<const template_parser::Comment*>& out) const;
  std::vector<const template_parser::Comment*> sorted_;
};

// Gap comments of one body: trailing the element on their line, leading the
// element right after them, or standing alone. `neighbours` are the document
// spans of the body's elements that show a character other than white space.
FormatStatus associate_gap_comments(CommentInventory& inventory, const TextIndex& document,
                                    const std::vector<const template_parser::Comment*>& comments, std::uint64_t base,
                                    const std::vector<Span>& neighbours, Span body);

// The comments of a start tag beside its attributes, then the comments
// inside its attribute values.
FormatStatus associate_start_tag_comments(CommentInventory& inventory, const TextIndex& document,
                                          const template_parser::HtmlStartTag& tag, std::uint64_t base);

FormatStatus associate_end_tag_comments(CommentInventory& inventory, const template_parser::HtmlEndTag& tag,
                                        std::uint64_t base);

}  // namespace velto::template_formatter
