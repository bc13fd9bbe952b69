/*
 * Appends events to the caller's string, putting back the delimiters that Reader strips. Tags go
 * through open_tag() and one of the close functions, the same steps a caller uses to add
 * attributes in between; these must come in that order, since each one just appends at the end.
 */
#include "markup/writer.h"

namespace velto::markup {

void Writer::write(const Event& event) {
  switch (event.kind) {
    case EventKind::Start:
      open_tag(event.text);
      close_start_tag();
      return;
    case EventKind::Empty:
      open_tag(event.text);
      close_empty_tag();
      return;
    case EventKind::End: out_.append("</").append(event.text).push_back('>'); return;
    case EventKind::Text: out_.append(event.text); return;
    case EventKind::CData: out_.append("<![CDATA[").append(event.text).append("]]>"); return;
    case EventKind::Comment: out_.append("<!--").append(event.text).append("-->"); return;
    case EventKind::Declaration:
    case EventKind::ProcessingInstruction: out_.append("<?").append(event.text).append("?>"); return;
    // The keyword is not part of the event, so `<!doctype html>` comes out as `<!DOCTYPE html>`.
    case EventKind::DocType: out_.append("<!DOCTYPE ").append(event.text).push_back('>'); return;
    case EventKind::Reference:
      out_.push_back('&');
      out_.append(event.text).push_back(';');
      return;
    case EventKind::Eof:
    case EventKind::Error: return;
  }
}

void Writer::open_tag(std::string_view text) {
  out_.push_back('<');
  // An offset, not a pointer, so it stays right when the string reallocates.
  tag_text_begin_ = out_.size();
  out_.append(text);
}

void Writer::append_empty_attribute(std::string_view name) {
  out_.push_back(' ');
  out_.append(name).append("=\"\"");
}

// Runs to the end of the buffer, so ask before closing the tag, or the `>` is included.
std::string_view Writer::open_tag_text() const { return std::string_view(out_).substr(tag_text_begin_); }

void Writer::close_start_tag() { out_.push_back('>'); }

void Writer::close_empty_tag() { out_.append("/>"); }

}  // namespace velto::markup
