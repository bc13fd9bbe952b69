// Line and column of byte offsets into one text (header-only). Lines and
// columns are 1-based; columns count Unicode scalar values. Texts are valid
// UTF-8.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace velto {

// Zero in both until located.
struct LineCol {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  friend bool operator==(const LineCol&, const LineCol&) = default;
};

// Templates break lines at "\n" alone; Python source also at "\r\n" and a
// lone "\r".
enum class LineBreaks : std::uint8_t { LineFeed, Any };

class LineIndex {
 public:
  explicit LineIndex(std::string_view text, LineBreaks breaks = LineBreaks::Any) : text_(text) {
    count_blocks();
    find_line_starts(breaks);
    find_block_lines();
  }

  // Offsets past the end are clamped to the end.
  LineCol at(std::size_t offset) const {
    std::size_t line = 0;
    return at(offset, line);
  }
  // The same, with the zero-based line of the previous answer in `line`
  // (updated to this one's): offsets asked in text order take no search.
  LineCol at(std::size_t offset, std::size_t& line) const {
    offset = std::min(offset, text_.size());
    line = line_of(offset, line);
    // An offset between "\r" and "\n" belongs to the line the pair ends.
    return {line + 1, 1 + chars_before(offset) - chars_before(starts_[line])};
  }
  // The zero-based line that holds `offset` (clamped like `at`).
  std::size_t line_of(std::size_t offset) const { return line_of(std::min(offset, text_.size()), 0); }
  std::size_t line_count() const { return starts_.size(); }
  std::size_t line_start(std::size_t line_zero_based) const { return starts_[line_zero_based]; }

 private:
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kLineBlock = 256;

  void count_blocks() {
    block_chars_.reserve(text_.size() / kBlock + 2);
    std::uint64_t chars = 0;
    for (std::size_t i = 0; i < text_.size(); i += kBlock) {
      block_chars_.push_back(chars);
      chars += utf8::count_chars(text_.substr(i, kBlock));
    }
    block_chars_.push_back(chars);  // after the last block: its count tells it too
  }

  void find_line_starts(LineBreaks breaks) {
    starts_.push_back(0);
    const char* data = text_.data();
    const std::size_t size = text_.size();
    if (size == 0) return;
    if (breaks == LineBreaks::LineFeed || std::memchr(data, '\r', size) == nullptr) {
      for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - data))));) {
        ++p;
        starts_.push_back(static_cast<std::size_t>(p - data));
      }
      return;
    }
    for (std::size_t i = 0; i < size; ++i) {
      const char c = text_[i];
      if (c == '\n') {
        starts_.push_back(i + 1);
      } else if (c == '\r') {
        if (i + 1 < size && text_[i + 1] == '\n') ++i;
        starts_.push_back(i + 1);
      }
    }
  }

  void find_block_lines() {
    block_lines_.reserve(text_.size() / kLineBlock + 1);
    std::size_t line = 0;
    for (std::size_t block = 0; block <= text_.size(); block += kLineBlock) {
      while (line + 1 < starts_.size() && starts_[line + 1] <= block) ++line;
      block_lines_.push_back(line);
    }
  }

  // The line of `offset` (within the text), trying `hint` and the line after
  // it, else stepping from the line that holds the offset's block: offsets
  // asked out of order cost no search over every line.
  std::size_t line_of(std::size_t offset, std::size_t hint) const {
    const std::size_t n = starts_.size();
    if (hint < n && starts_[hint] <= offset) {
      if (hint + 1 == n || offset < starts_[hint + 1]) return hint;
      if (hint + 2 == n || offset < starts_[hint + 2]) return hint + 1;
    }
    std::size_t line = block_lines_[offset / kLineBlock];
    while (line + 1 < n && starts_[line + 1] <= offset) ++line;
    return line;
  }

  // Characters before byte `offset` of the text, in O(kBlock) time.
  std::uint64_t chars_before(std::size_t offset) const {
    if (offset == 0) return 0;
    const std::size_t block = std::min(offset / kBlock, block_chars_.size() - 2);
    const std::size_t from = block * kBlock;
    // A block of one-byte characters only (most are) needs no count.
    if (block_chars_[block + 1] - block_chars_[block] == std::min(kBlock, text_.size() - from))
      return block_chars_[block] + (offset - from);
    return block_chars_[block] + utf8::count_chars(text_.substr(from, offset - from));
  }

  std::string_view text_;
  std::vector<std::size_t> starts_;
  // Characters before each multiple of kBlock, then all of them: columns on
  // long lines stay cheap.
  std::vector<std::uint64_t> block_chars_;
  // The line that holds each multiple of kLineBlock.
  std::vector<std::size_t> block_lines_;
};

// The line and column of one offset, for a single question (an error's
// place): no index is built. Lines break at "\n" alone.
inline LineCol line_col_of(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::size_t lf = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t line_start = lf == std::string_view::npos ? 0 : lf + 1;
  const auto head = text.substr(0, line_start);
  const std::uint64_t line = 1 + static_cast<std::uint64_t>(std::count(head.begin(), head.end(), '\n'));
  return {line, 1 + utf8::count_chars(text.substr(line_start, offset - line_start))};
}

}  // namespace velto
