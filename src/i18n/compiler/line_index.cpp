#include "i18n/compiler/line_index.h"

#include <algorithm>

namespace velto::i18n {
namespace {

bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  line_starts_.push_back(0);
  block_chars_.reserve(text.size() / kBlock + 1);
  std::uint64_t chars = 0;
  for (std::uint64_t i = 0; i < text.size(); ++i) {
    if (i % kBlock == 0) block_chars_.push_back(chars);
    const char c = text[i];
    if (starts_char(c)) ++chars;
    if (c == '\n') line_starts_.push_back(i + 1);
  }
  if (text.size() % kBlock == 0) block_chars_.push_back(chars);
}

std::uint64_t LineIndex::chars_before(std::uint64_t offset) const {
  const std::uint64_t block = offset / kBlock;
  std::uint64_t chars = block_chars_[block];
  for (std::uint64_t i = block * kBlock; i < offset; ++i) chars += starts_char(text_[i]) ? 1 : 0;
  return chars;
}

LineColumn LineIndex::at(std::uint64_t offset) const {
  offset = std::min<std::uint64_t>(offset, text_.size());
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const std::uint64_t line = static_cast<std::uint64_t>(after - line_starts_.begin());
  const std::uint64_t line_start = *(after - 1);
  return LineColumn{line, 1 + chars_before(offset) - chars_before(line_start)};
}

}  // namespace velto::i18n
