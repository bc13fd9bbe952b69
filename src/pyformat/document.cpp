#include "pyformat/document.h"

#include "text/utf8.h"

namespace velto::pyformat {

namespace {

std::uint32_t text_width(std::string_view t) {
  if (t.find('\n') != std::string_view::npos) return kMultilineWidth;
  return static_cast<std::uint32_t>(utf8::count_chars(t));
}

}  // namespace

void Document::text(std::string_view t) {
  if (t.empty()) return;
  Element e{Tag::Text, 0, static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(t.size()),
            text_width(t)};
  pool_.append(t);
  elements_.push_back(e);
}

void Document::line_suffix(std::string_view t) {
  Element e{Tag::LineSuffix, 0, static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(t.size()), 0};
  pool_.append(t);
  elements_.push_back(e);
}

void Document::propagate_expand() {
  // Open groups on a stack; a forcing element expands the innermost open
  // group, and a group closes by passing its state to its parent.
  std::vector<std::uint32_t>& open = open_groups_;
  open.clear();
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    Element& e = elements_[i];
    bool force = false;
    switch (e.tag) {
      case Tag::StartGroup: open.push_back(static_cast<std::uint32_t>(i)); break;
      case Tag::EndGroup:
        if (!open.empty()) {
          bool expanded = elements_[open.back()].sub != 0;
          open.pop_back();
          if (expanded && !open.empty()) elements_[open.back()].sub = 1;
        }
        break;
      case Tag::Line: force = e.sub >= static_cast<std::uint8_t>(LineKind::Hard); break;
      case Tag::Text: force = e.width == kMultilineWidth; break;
      case Tag::ExpandParent: force = true; break;
      default: break;
    }
    if (force && !open.empty()) elements_[open.back()].sub = 1;
  }
}

}  // namespace velto::pyformat
