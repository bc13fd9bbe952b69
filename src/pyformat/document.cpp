/*
 * Appends layout elements to one flat vector and gathers their characters in a shared pool,
 * addressed by offset and length. Stacks of open start tags let an end tag link itself to its
 * start and pass a forced break outward, one group per close, so a group's expanded flag is final
 * only once it closes.
 */
#include "pyformat/document.h"

#include "text/utf8.h"

namespace velto::pyformat {

namespace {

// Characters of a one-line text, in one pass over its bytes.
std::uint32_t text_width(std::string_view t) {
  std::uint32_t chars = 0;
  for (char c : t) {
    if (c == '\n') return kMultilineWidth;
    // Counts lead bytes only: "é" is two bytes but adds 1.
    chars += !utf8::is_continuation(c);
  }
  return chars;
}

}  // namespace

void Document::text(std::string_view t) {
  if (t.empty()) return;
  // The offset is the pool's size before the append below.
  Element e{Tag::Text, 0, static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(t.size()),
            text_width(t)};
  pool_.append(t);
  elements_.push_back(e);
  if (e.width == kMultilineWidth) force_break();
}

void Document::line_suffix(std::string_view t, std::uint32_t reserved) {
  Element e{Tag::LineSuffix, 0, static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(t.size()),
            reserved};
  pool_.append(t);
  elements_.push_back(e);
}

void Document::push(Tag tag, std::uint8_t sub, std::uint32_t a) {
  const auto index = static_cast<std::uint32_t>(elements_.size());
  elements_.push_back(Element{tag, sub, a, 0, 0});
  switch (tag) {
    case Tag::StartGroup:
      open_groups_.push_back(index);
      open_.push_back(index);
      break;
    case Tag::StartIndent:
    case Tag::StartConditional: open_.push_back(index); break;
    case Tag::EndGroup:
      if (!open_groups_.empty()) {
        const bool expanded = elements_[open_groups_.back()].sub != 0;
        // Popped first, so that force_break marks the parent and not this group again.
        open_groups_.pop_back();
        if (expanded) force_break();
      }
      [[fallthrough]];
    case Tag::EndIndent:
    case Tag::EndConditional:
      if (!open_.empty()) {
        elements_[open_.back()].b = index;
        open_.pop_back();
      }
      break;
    case Tag::Line:
      // Relies on the enum order: Hard and LineStart come last.
      if (sub >= static_cast<std::uint8_t>(LineKind::Hard)) force_break();
      break;
    case Tag::ExpandParent: force_break(); break;
    default: break;
  }
}

}  // namespace velto::pyformat
