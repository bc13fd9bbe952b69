#include "pyast/line_index.h"

#include <algorithm>

namespace velto::pyast {

namespace {

bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  block_chars_.reserve(text.size() / kBlock + 1);
  std::uint32_t chars = 0;
  for (std::size_t i = 0; i < text.size(); i += kBlock) {
    block_chars_.push_back(chars);
    const std::size_t end = std::min(text.size(), i + kBlock);
    for (std::size_t k = i; k < end; ++k) chars += starts_char(text[k]);
  }
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      starts_.push_back(static_cast<std::uint32_t>(i + 1));
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      starts_.push_back(static_cast<std::uint32_t>(i + 1));
    }
  }
}

LineCol LineIndex::at(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::uint32_t>(offset));
  std::size_t line = static_cast<std::size_t>(it - starts_.begin());  // 1-based
  std::size_t begin = starts_[line - 1];
  // An offset between "\r" and "\n" belongs to the line the pair ends.
  const std::size_t column = 1 + chars_before(offset) - chars_before(begin);
  return {static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column)};
}

std::size_t LineIndex::chars_before(std::size_t offset) const {
  if (offset == 0) return 0;
  const std::size_t block = offset / kBlock;
  if (block >= block_chars_.size()) {  // offset == size, on a block boundary
    std::size_t chars = block_chars_.empty() ? 0 : block_chars_.back();
    for (std::size_t k = (block_chars_.size() - 1) * kBlock; k < offset; ++k) chars += starts_char(text_[k]);
    return chars;
  }
  std::size_t chars = block_chars_[block];
  for (std::size_t k = block * kBlock; k < offset; ++k) chars += starts_char(text_[k]);
  return chars;
}

}  // namespace velto::pyast
