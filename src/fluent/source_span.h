// SourceSpanText: a string leaf of the Fluent source tree, a byte range of a
// shared immutable buffer. Every leaf of one parse shares one buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace velto::fluent {

class SourceSpanText {
 public:
  // An empty span; it holds no buffer, so making one costs nothing.
  SourceSpanText();

  // A leaf that owns its text alone, as read back from the [text, start, end]
  // form; the caller has checked that end - start == text.size().
  static SourceSpanText detached(std::string_view text, std::uint64_t start, std::uint64_t end);

  // Inline: the resolver reads leaves on every format call.
  std::string_view text() const {
    const std::string_view all = buffer();
    // Spans are only made by the parse and the checked reader, so a broken
    // range is a bug in this module: report it on the internal-failure path.
    if (source_offset_ > start_ || start_ > end_ || end_ - source_offset_ > all.size() ||
        !utf8::is_char_boundary(all, start_ - source_offset_) || !utf8::is_char_boundary(all, end_ - source_offset_))
        [[unlikely]] {
      broken_range();
    }
    return std::string_view(all.data() + (start_ - source_offset_), end_ - start_);
  }
  std::uint64_t start() const { return start_; }
  std::uint64_t end() const { return end_; }
  std::uint64_t source_offset() const { return source_offset_; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - start_); }
  bool empty() const { return end_ == start_; }

  // Bytes a..b of this span's text, sharing the buffer.
  SourceSpanText subspan(std::size_t a, std::size_t b) const;

  // Moves end back over trailing spaces, carriage returns and line feeds.
  void trim_trailing_blank();

  // The whole buffer, for callers that need the text the offsets index.
  std::string_view buffer() const { return buffer_ ? std::string_view(*buffer_) : std::string_view(); }

  friend bool operator==(const SourceSpanText& a, const SourceSpanText& b) { return a.text() == b.text(); }

 private:
  friend SourceSpanText new_shared_source(std::string_view text);
  SourceSpanText(std::shared_ptr<const std::string> buffer, std::uint64_t start, std::uint64_t end,
                 std::uint64_t source_offset);

  [[noreturn, gnu::cold]] static void broken_range();

  std::shared_ptr<const std::string> buffer_;
  std::uint64_t start_ = 0;
  std::uint64_t end_ = 0;
  std::uint64_t source_offset_ = 0;
};

// Copies the text into a new shared buffer; the span covers all of it.
SourceSpanText new_shared_source(std::string_view text);

}  // namespace velto::fluent
