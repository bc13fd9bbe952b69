#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "markup/event.h"

namespace velto::markup {

// Writes events back in their standard form into a caller-owned buffer,
// without indentation. A tag can also be written piecewise so that
// attributes are appended in place instead of copying the tag first.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // Start, Empty, End, Text, CData, Comment, Declaration,
  // ProcessingInstruction, DocType and Reference; Eof and Error write nothing.
  void write(const Event& event);

  // "<" and the tag's text; finish with close_start_tag or close_empty_tag.
  void open_tag(std::string_view text);
  // ` name=""` at the very end of the open tag's text.
  void append_empty_attribute(std::string_view name);
  // The open tag's text so far, appended attributes included. Valid until
  // the next write.
  std::string_view open_tag_text() const;
  void close_start_tag();  // ">"
  void close_empty_tag();  // "/>"
  void write_space() { out_.push_back(' '); }

 private:
  std::string& out_;
  std::size_t tag_text_begin_ = 0;
};

}  // namespace velto::markup
