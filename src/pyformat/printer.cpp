/*
 * Walks the document's elements once, keeping a stack of frames (mode and indent) that start tags
 * push and end tags pop. When a group starts inside a broken frame, a lookahead over the same
 * elements measures it flat and picks its mode, which later line elements read from the top frame.
 * Indentation is held back until the next text, and suffixes until the next line break or the end.
 * Each width comparison also narrows the range of widths that print the same text.
 */
#include "pyformat/printer.h"

#include <algorithm>
#include <vector>

#include "platform/object_pool.h"
#include "text/utf8.h"

namespace velto::pyformat {

namespace {

enum class Mode : std::uint8_t { Flat, Break };

struct Frame {
  // The indent counts levels, not columns; it is multiplied by `indent_width` when measured or
  // written.
  Mode mode;
  std::uint32_t indent;
};

// Good for one run, which moves the output away; it keeps references to the document, options and
// buffers, so they must outlive it.
class Printer {
 public:
  // Buffers of one thread's printers, kept from one document to the next.
  struct Buffers {
    std::vector<Mode> group_modes;
    std::vector<Frame> frames;
    std::vector<Mode> local;
    std::string suffix;
  };

  Printer(const Document& doc, const PrintOptions& options, Buffers& buffers)
      : doc_(doc),
        els_(doc.elements()),
        opt_(options),
        group_modes_(buffers.group_modes),
        frames_(buffers.frames),
        local_(buffers.local),
        suffix_(buffers.suffix) {
    // Id 0 means a group without an id, hence the extra slot; assigning also wipes the modes left
    // by the previous document.
    group_modes_.assign(doc.group_count() + 1, Mode::Flat);
    frames_.clear();
    suffix_.clear();
    out_.reserve(doc.pool_size() + doc.pool_size() / 2 + 16);
  }

  std::string run() {
    // The root frame is broken, and the size check at the end tags keeps it on the stack, so
    // `frames_.back()` stays valid.
    frames_.push_back(Frame{Mode::Break, 0});
    for (std::size_t i = 0; i < els_.size(); ++i) {
      const Element& e = els_[i];
      const Frame top = frames_.back();
      switch (e.tag) {
        case Tag::Text: write_text(doc_.pool_text(e), e.width); break;
        case Tag::Space: write_text(" ", 1); break;
        case Tag::Line: {
          auto kind = static_cast<LineKind>(e.sub);
          if (kind == LineKind::LineStart) {
            // Breaks only when the current line already holds something, so it adds no empty line.
            if (!pending_indent_ && !out_.empty()) new_line(top.indent);
          } else if (top.mode == Mode::Flat && kind != LineKind::Hard) {
            if (kind == LineKind::SoftOrSpace) write_text(" ", 1);
          } else {
            new_line(top.indent);
          }
          break;
        }
        case Tag::StartGroup: {
          Mode m = Mode::Flat;
          // A group in a flat frame stays flat unmeasured, and a nonzero `sub` forces the break
          // without a measurement.
          if (top.mode == Mode::Break && (e.sub != 0 || !fits(i, e.a))) m = Mode::Break;
          if (e.a != 0) group_modes_[e.a] = m;
          frames_.push_back(Frame{m, top.indent});
          break;
        }
        case Tag::StartIndent: frames_.push_back(Frame{top.mode, top.indent + 1}); break;
        case Tag::StartConditional: {
          Mode m = e.a != 0 ? group_modes_[e.a] : top.mode;
          // A nonzero `sub` marks content for the broken mode, zero for the flat one. The frame is
          // pushed unchanged so that the end tag has one to pop.
          if ((m == Mode::Break) == (e.sub != 0)) {
            frames_.push_back(top);
          } else {
            i = e.b;  // skip the content and its end tag (a start tag's b)
          }
          break;
        }
        case Tag::EndGroup:
        case Tag::EndIndent:
        case Tag::EndConditional:
          if (frames_.size() > 1) frames_.pop_back();
          break;
        case Tag::LineSuffix: suffix_.append(doc_.pool_text(e)); break;
        case Tag::ExpandParent: break;
      }
    }
    // A suffix with no line break after it is still waiting here.
    out_.append(suffix_);
    return std::move(out_);
  }

  const SameWidths& same() const { return same_; }

 private:
  void write_text(std::string_view t, std::uint32_t width) {
    // Writing the indent only once text arrives leaves no spaces on a line between two consecutive
    // breaks.
    if (pending_indent_) {
      out_.append(static_cast<std::size_t>(indent_) * opt_.indent_width, ' ');
      column_ = indent_ * opt_.indent_width;
      pending_indent_ = false;
    }
    if (width != kMultilineWidth) {
      out_.append(t);
      column_ += width;
      return;
    }
    // Continuation lines are copied without added indentation, and only their line endings change;
    // "ab\ncde" leaves the column at 3.
    std::size_t start = 0;
    while (true) {
      std::size_t nl = t.find('\n', start);
      if (nl == std::string_view::npos) break;
      out_.append(t.substr(start, nl - start));
      out_.append(opt_.line_ending);
      start = nl + 1;
    }
    out_.append(t.substr(start));
    column_ = static_cast<std::uint32_t>(utf8::count_chars(t.substr(start)));
  }

  void new_line(std::uint32_t indent) {
    // The suffix goes out before the line ending, so it lands at the end of the line being closed.
    out_.append(suffix_);
    suffix_.clear();
    out_.append(opt_.line_ending);
    pending_indent_ = true;
    indent_ = indent;
    column_ = 0;
  }

  // Whether the group starting at `start` fits flat on the rest of the line,
  // together with what follows it up to the next line break.
  bool fits(std::size_t start, std::uint32_t group_id) {
    // A pending indent is not in `column_` yet: two levels of width 2 start the measurement at 4.
    std::uint64_t column = pending_indent_ ? std::uint64_t{indent_} * opt_.indent_width : column_;
    const std::uint64_t limit = opt_.line_width;
    local_.clear();
    local_.push_back(Mode::Flat);
    std::size_t rest = frames_.size();  // frames still open around the measured content
    for (std::size_t j = start + 1; j < els_.size(); ++j) {
      const Element& e = els_[j];
      // Once `local_` is empty the measured group has closed, and the mode comes from the frames
      // around it.
      Mode mode = local_.empty() ? frames_[rest - 1].mode : local_.back();
      switch (e.tag) {
        case Tag::Text:
          // Multi-line text inside the group makes it break; after the group it ends the
          // measurement as a fit.
          if (e.width == kMultilineWidth) return mode == Mode::Break || local_.empty();
          column += e.width;
          if (exceeds(column, limit)) return false;
          break;
        case Tag::Space:
          if (exceeds(++column, limit)) return false;
          break;
        case Tag::Line: {
          auto kind = static_cast<LineKind>(e.sub);
          if (mode == Mode::Break || kind >= LineKind::Hard) return true;
          if (kind == LineKind::SoftOrSpace && exceeds(++column, limit)) return false;
          break;
        }
        case Tag::StartGroup:
          // Groups nested in the measured one are flat too; those after it count as broken, so
          // their first line element ends the measurement.
          local_.push_back(mode == Mode::Flat ? Mode::Flat : (e.sub != 0 ? Mode::Break : mode));
          break;
        case Tag::StartIndent: local_.push_back(mode); break;
        case Tag::StartConditional: {
          Mode m = mode;
          // A condition on the group under test is read as flat, the layout being tried.
          if (e.a != 0) m = e.a == group_id ? Mode::Flat : group_modes_[e.a];
          if ((m == Mode::Break) == (e.sub != 0)) {
            local_.push_back(mode);
          } else {
            j = e.b;
          }
          break;
        }
        case Tag::EndGroup:
        case Tag::EndIndent:
        case Tag::EndConditional:
          if (!local_.empty()) {
            local_.pop_back();
          } else if (--rest == 0) {
            return true;
          }
          break;
        case Tag::LineSuffix:
          // A trailing comment takes its room on the line it ends.
          if (e.width != 0 && exceeds(column += e.width, limit)) return false;
          break;
        case Tag::ExpandParent: break;
      }
    }
    return true;
  }

  // The one comparison with the width; it narrows `same_` to the widths
  // that decide it alike.
  bool exceeds(std::uint64_t column, std::uint64_t limit) {
    // Column 90 against a limit of 88 lowers `high` to 89, as 90 would have passed; column 80
    // raises `low` to 80.
    if (column > limit) {
      same_.high = std::min(same_.high, column - 1);
      return true;
    }
    same_.low = std::max(same_.low, column);
    return false;
  }

  SameWidths same_;
  const Document& doc_;
  const std::vector<Element>& els_;
  const PrintOptions& opt_;
  // Groups not printed yet read as flat: the fits test measures them flat.
  std::vector<Mode>& group_modes_;
  std::vector<Frame>& frames_;
  std::vector<Mode>& local_;
  std::string& suffix_;
  std::string out_;
  std::uint32_t column_ = 0;
  std::uint32_t indent_ = 0;
  bool pending_indent_ = false;
};

}  // namespace

std::string print_document(const Document& doc, const PrintOptions& options, SameWidths* same) {
  auto lease = platform::shared_pool<Printer::Buffers>().take();
  Printer::Buffers& buffers = *lease;
  Printer printer(doc, options, buffers);
  std::string out = printer.run();
  if (same) *same = printer.same();
  // Drops the storage after an unusually large document instead of keeping it for later ones; this
  // must follow the run, which works in these buffers.
  if (buffers.frames.capacity() > (1u << 16) || buffers.group_modes.capacity() > (1u << 18))
    buffers = Printer::Buffers();
  return out;
}

}  // namespace velto::pyformat
