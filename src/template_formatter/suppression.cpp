/*
 * Walks the items of a body or tag in source order and records the byte ranges that formatting
 * must leave alone, as the "fmt:" comments direct. Each walk carries an enabled flag and a mark at
 * the end of the previous item; while disabled, the gap from the mark to the next item is
 * protected. suppress_body hands its final state back, whereas a change made inside a start or end
 * tag ends with that tag. An error stops the walk, and ranges recorded before it stay in the
 * Protector.
 */
#include "template_formatter/suppression.h"

#include <algorithm>

#include "template_formatter/comment_inventory.h"
#include "text/white_space.h"

namespace velto::template_formatter {

namespace {

using template_parser::Comment;

Span doc_span(const template_parser::Token& t, std::uint64_t base) {
  return {base + t.start_index, base + t.end_index};
}

FormatterError at_comment(const Comment& c, std::uint64_t base, const char* message) {
  const Span s = doc_span(c.token, base);
  return suppression_error(s.start, s.end, message);
}

// "fmt: on" and "fmt: off" switch the state; any other comment is kept whole
// while disabled.
FormatStatus apply_state_comment(const Comment& c, Span span, std::uint64_t base, bool& enabled, Protector& protector) {
  // A comment that switches the state is not protected itself. Callers deal with "fmt: skip"
  // before coming here.
  if (directive_of(c) == Directive::None) {
    if (!enabled) protector.protect(span.start, span.end);
    return std::nullopt;
  }
  auto state = apply_suppression_directive(c, base, enabled);
  if (!state.ok()) return std::move(state.error());
  // Stored only after success, so a misplaced directive leaves the caller's state as it was.
  enabled = state.value();
  return std::nullopt;
}

}  // namespace

Directive directive_of(const Comment& comment) {
  if (comment_kind(comment.token.content) != CommentKind::TemplateComment) return Directive::None;
  // Outer white space is ignored, but the rest must match exactly: "fmt:off" without the space is
  // an ordinary comment.
  const std::string_view value = white_space::trim(comment.value.content);
  if (value == "fmt: off") return Directive::Off;
  if (value == "fmt: on") return Directive::On;
  if (value == "fmt: skip") return Directive::Skip;
  return Directive::None;
}

// The list and the cover must receive the same ranges, so additions go through here.
void Protector::protect(std::uint64_t start, std::uint64_t end, bool from_skip) {
  ProtectedRange r{start, end, from_skip};
  ranges_.push_back(r);
  cover_.add(r);
}

FormatResult<bool> apply_suppression_directive(const Comment& comment, std::uint64_t base, bool enabled) {
  // Returns the new state and leaves storing it to the caller. Two "fmt: off" in a row fail at the
  // second, as does a "fmt: on" while formatting is enabled.
  switch (directive_of(comment)) {
    case Directive::Off:
      if (!enabled)
        return at_comment(comment, base, "nested 'fmt: off' directives are not allowed in an inherited disabled scope");
      return false;
    case Directive::On:
      if (enabled)
        return at_comment(comment, base, "'fmt: on' has no matching or inherited 'fmt: off' in this formatter scope");
      return true;
    default: return enabled;
  }
}

FormatResult<bool> suppress_body(const std::vector<SuppressionItem>& items, Span body, std::uint64_t base,
                                 bool inherited, std::vector<bool>& element_enabled, Protector& protector) {
  // The target of a 'fmt: skip' is the first skip target after it that
  // starts past its start. Items come sorted, so the target of a later
  // directive is never before that of an earlier one: one cursor serves all.
  std::size_t target = 0;
  bool enabled = inherited;
  std::uint64_t mark = body.start;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SuppressionItem& item = items[i];
    // The state before the item decides about the gap. With "fmt: off" at 5..15, an element at
    // 16..30 and "fmt: on" at 31..40, the gaps 15..16 and 30..31 are protected, and nothing after
    // 40 is.
    if (!enabled) protector.protect(mark, item.span.start);
    if (!item.comment) {
      // element_enabled must already have a slot for each element index. For an element without
      // protect_whole, this flag is the only record here that it is disabled.
      element_enabled[item.element] = enabled;
      if (!enabled && item.protect_whole) protector.protect(item.span.start, item.span.end);
      mark = item.span.end;
      continue;
    }
    const Comment& c = *item.comment;
    switch (directive_of(c)) {
      case Directive::Skip: {
        // Never moves back, which keeps the whole search linear. Two skips at items 0 and 1 before
        // a node at 2 both settle on 2 and protect it twice, which is allowed.
        target = std::max(target, i + 1);
        while (target < items.size() &&
               !(items[target].is_skip_target && !items[target].comment && items[target].span.start > item.span.start))
          ++target;
        if (target == items.size())
          return at_comment(c, base, "'fmt: skip' must be followed by a node, expression, or rendered text");
        protector.protect(items[target].span.start, items[target].span.end, true);
        break;
      }
      default:
        if (auto st = apply_state_comment(c, item.span, base, enabled, protector)) return std::move(*st);
        break;
    }
    mark = item.span.end;
  }
  // A "fmt: off" that is never closed reaches to the end of the body, and the returned false lets
  // the caller see it.
  if (!enabled) protector.protect(mark, body.end);
  return enabled;
}

FormatStatus suppress_start_tag(const std::vector<TagSuppressionItem>& items, std::uint64_t name_end,
                                std::uint64_t delimiter_start, std::uint64_t base, bool enabled,
                                std::vector<bool>& attribute_enabled, Protector& protector) {
  // The attribute after a 'fmt: skip': one cursor, as in a body.
  std::size_t next = 0;
  std::uint64_t mark = name_end;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TagSuppressionItem& item = items[i];
    if (!item.comment) {
      // As in a body, the vector must already be large enough for the attribute indexes.
      attribute_enabled[item.attribute] = enabled;
      if (!enabled) {
        protector.protect(mark, item.span.start);
        // The nested text stays open while what surrounds it is protected: an item at 10..40 with
        // nested text at 15..38 protects 10..15 and 38..40.
        if (item.nested_text) {
          protector.protect(item.span.start, item.nested_text->start);
          protector.protect(item.nested_text->end, item.span.end);
        } else {
          protector.protect(item.span.start, item.span.end);
        }
      }
      mark = item.span.end;
      continue;
    }
    const Comment& c = *item.comment;
    if (!enabled) protector.protect(mark, item.span.start);
    switch (directive_of(c)) {
      case Directive::Skip: {
        // Any attribute can be a target here, so the search passes over comments alone.
        next = std::max(next, i + 1);
        while (next < items.size() && items[next].comment) ++next;
        if (next == items.size())
          return at_comment(c, base, "'fmt: skip' inside a start tag must be followed by an attribute");
        protector.protect(items[next].span.start, items[next].span.end, true);
        break;
      }
      default:
        if (auto st = apply_state_comment(c, item.span, base, enabled, protector)) return st;
        break;
    }
    mark = item.span.end;
  }
  // Covers the white space before the delimiter, or the whole stretch after the name when the tag
  // has no items.
  if (!enabled) protector.protect(mark, delimiter_start);
  return std::nullopt;
}

FormatStatus suppress_end_tag(const template_parser::HtmlEndTag& tag, std::uint64_t base, bool enabled,
                              Protector& protector) {
  // Sorting pointers leaves the tag's own list untouched; the marks below rely on source order.
  std::vector<const Comment*> comments;
  for (const auto& c : tag.comments) comments.push_back(&c);
  std::stable_sort(comments.begin(), comments.end(),
                   [](const Comment* a, const Comment* b) { return a->token.start_index < b->token.start_index; });
  std::uint64_t mark = base + tag.name.end_index;
  for (const Comment* c : comments) {
    const Span span = doc_span(c->token, base);
    if (!enabled) protector.protect(mark, span.start);
    switch (directive_of(*c)) {
      case Directive::Skip: return at_comment(*c, base, "'fmt: skip' inside an end tag has no formatting target");
      default:
        if (auto st = apply_state_comment(*c, span, base, enabled, protector)) return st;
        break;
    }
    mark = span.end;
  }
  const std::uint64_t tag_end = base + tag.token.end_index;
  // The last byte, the closing ">", stays out of the range, and the guard keeps the subtraction
  // from wrapping at 0. For "</div >" at 20..27 the name ends at 25, so 25..26 is protected.
  if (!enabled && tag_end > 0) protector.protect(mark, tag_end - 1);
  return std::nullopt;
}

}  // namespace velto::template_formatter
