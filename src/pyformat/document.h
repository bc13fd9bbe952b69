#pragma once
// The layout document: a flat list of elements where groups, indentation and
// conditional content open and close with start and end tags. Flat, so that
// building, expanding and printing are loops over one vector.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::pyformat {

enum class Tag : std::uint8_t {
  Text,  // a: offset in the text pool, b: length; width: characters
  Space,
  Line,  // sub: LineKind
  // Every start tag's b holds the index of its end tag (0: not closed).
  StartGroup,  // a: group id (0: none); sub: 1 when expanded
  EndGroup,
  StartIndent,
  EndIndent,
  StartConditional,  // sub: 1 print when the group breaks, 0 when it fits; a: group id (0: enclosing)
  EndConditional,
  LineSuffix,    // a, b: text printed at the end of the line (trailing comments); width: columns it reserves
  ExpandParent,  // forces every enclosing group to break
};

// LineStart: a line break unless nothing was printed on the line yet.
enum class LineKind : std::uint8_t { Soft, SoftOrSpace, Hard, LineStart };

inline constexpr std::uint32_t kMultilineWidth = 0xFFFFFFFFu;

struct Element {
  Tag tag;
  std::uint8_t sub = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t width = 0;
};

// A group is expanded as it is built when it holds a hard line, a line
// start, a multi-line text or an ExpandParent, directly or in a nested group.
class Document {
 public:
  // Text may hold line feeds (multi-line strings); it is printed as written,
  // each line feed as the document's line ending.
  void text(std::string_view t);
  void space() { push(Tag::Space); }
  void soft_line() { push(Tag::Line, static_cast<std::uint8_t>(LineKind::Soft)); }
  void soft_line_or_space() { push(Tag::Line, static_cast<std::uint8_t>(LineKind::SoftOrSpace)); }
  void hard_line() { push(Tag::Line, static_cast<std::uint8_t>(LineKind::Hard)); }
  void line_start() { push(Tag::Line, static_cast<std::uint8_t>(LineKind::LineStart)); }
  std::uint32_t new_group_id() { return ++last_group_id_; }
  void start_group(std::uint32_t id = 0) { push(Tag::StartGroup, 0, id); }
  void end_group() { push(Tag::EndGroup); }
  void start_indent() { push(Tag::StartIndent); }
  void end_indent() { push(Tag::EndIndent); }
  void start_if_breaks(std::uint32_t group_id = 0) { push(Tag::StartConditional, 1, group_id); }
  void end_conditional() { push(Tag::EndConditional); }
  // Text printed at the end of the line (a trailing comment). A group that
  // would put more on the line after it does not fit; `reserved` columns of
  // the line count as taken.
  void line_suffix(std::string_view t, std::uint32_t reserved);
  void expand_parent() { push(Tag::ExpandParent); }

  // Empties the document; its buffers keep their capacity.
  void clear() {
    elements_.clear();
    pool_.clear();
    last_group_id_ = 0;
    open_.clear();
    open_groups_.clear();
  }

  const std::vector<Element>& elements() const { return elements_; }
  std::string_view pool_text(const Element& e) const { return std::string_view(pool_).substr(e.a, e.b); }
  std::uint32_t group_count() const { return last_group_id_; }
  std::size_t size() const { return elements_.size(); }
  std::size_t pool_size() const { return pool_.size(); }

 private:
  void push(Tag tag, std::uint8_t sub = 0, std::uint32_t a = 0);
  // Expands the innermost open group.
  void force_break() {
    if (!open_groups_.empty()) elements_[open_groups_.back()].sub = 1;
  }
  std::vector<Element> elements_;
  std::string pool_;
  std::uint32_t last_group_id_ = 0;
  std::vector<std::uint32_t> open_;         // start tags not closed yet
  std::vector<std::uint32_t> open_groups_;  // groups not closed yet
};

}  // namespace velto::pyformat
