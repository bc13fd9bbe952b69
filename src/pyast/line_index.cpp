/*
 * Turns byte offsets into line and column numbers, with columns counted in characters rather than
 * bytes. The constructor scans the text once and stores where each line starts and how many
 * characters precede each block of kBlock bytes. A lookup clamps the offset to the text, finds the
 * line by binary search, then subtracts two character counts, so it decodes at most part of one
 * block per count.
 */
#include "pyast/line_index.h"

#include <algorithm>
#include <cstring>

#include "text/utf8.h"

namespace velto::pyast {

LineIndex::LineIndex(std::string_view text) : text_(text) {
  block_chars_.reserve(text.size() / kBlock + 1);
  std::uint32_t chars = 0;
  for (std::size_t i = 0; i < text.size(); i += kBlock) {
    block_chars_.push_back(chars);
    chars += static_cast<std::uint32_t>(utf8::count_chars(text.substr(i, kBlock)));
  }
  block_chars_.push_back(chars);  // after the last block: its count tells it too
  starts_.push_back(0);
  if (text.empty()) return;
  const char* data = text.data();
  if (std::memchr(data, '\r', text.size()) == nullptr) {
    // Line feeds only: found by memchr.
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', text.size() - (p - data))));) {
      ++p;
      starts_.push_back(static_cast<std::uint32_t>(p - data));
    }
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      starts_.push_back(static_cast<std::uint32_t>(i + 1));
    } else if (c == '\r') {
      // A "\r\n" pair is one line break, so "a\r\nb" has its line starts at 0 and 3.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      starts_.push_back(static_cast<std::uint32_t>(i + 1));
    }
  }
}

std::size_t LineIndex::line_of(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::uint32_t>(offset));
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

LineCol LineIndex::at(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const std::size_t line = line_of(offset) + 1;
  std::size_t begin = starts_[line - 1];
  // An offset between "\r" and "\n" belongs to the line the pair ends.
  const std::size_t column = 1 + chars_before(offset) - chars_before(begin);
  return {static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column)};
}

std::size_t LineIndex::chars_before(std::size_t offset) const {
  // Empty text has a single entry in block_chars_, which would make the size() - 2 below wrap; its
  // offsets are all clamped to 0 and leave here.
  if (offset == 0) return 0;
  const std::size_t block = std::min(offset / kBlock, block_chars_.size() - 2);
  const std::size_t from = block * kBlock;
  // A block of one-byte characters only (most are) needs no count.
  if (block_chars_[block + 1] - block_chars_[block] == std::min(kBlock, text_.size() - from))
    return block_chars_[block] + (offset - from);
  return block_chars_[block] + utf8::count_chars(text_.substr(from, offset - from));
}

}  // namespace velto::pyast
