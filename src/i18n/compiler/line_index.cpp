#include "i18n/compiler/line_index.h"

#include <algorithm>
#include <cstring>

namespace velto::i18n {
namespace {

bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  // Two passes that each run at memory speed: the line feeds by memchr,
  // the characters block by block in a loop the compiler vectorizes.
  line_starts_.push_back(0);
  const char* const data = text.data();
  const char* const end = data + text.size();
  for (const char* at = data; at < end; ++at) {
    at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (at == nullptr) break;
    line_starts_.push_back(static_cast<std::uint64_t>(at - data) + 1);
  }
  block_chars_.reserve(text.size() / kBlock + 2);
  std::uint64_t chars = 0;
  for (std::uint64_t block = 0; block < text.size(); block += kBlock) {
    block_chars_.push_back(chars);
    const std::uint64_t stop = std::min<std::uint64_t>(block + kBlock, text.size());
    std::uint64_t starts = 0;
    for (std::uint64_t i = block; i < stop; ++i) starts += starts_char(data[i]) ? 1 : 0;
    chars += starts;
  }
  if (text.size() % kBlock == 0) block_chars_.push_back(chars);
  block_lines_.reserve(block_chars_.size());
  std::size_t line = 0;
  for (std::uint64_t block = 0; block_lines_.size() < block_chars_.size(); block += kBlock) {
    while (line + 1 < line_starts_.size() && line_starts_[line + 1] <= block) ++line;
    block_lines_.push_back(line);
  }
}

std::uint64_t LineIndex::chars_before(std::uint64_t offset) const {
  const std::uint64_t block = offset / kBlock;
  std::uint64_t chars = block_chars_[block];
  for (std::uint64_t i = block * kBlock; i < offset; ++i) chars += starts_char(text_[i]) ? 1 : 0;
  return chars;
}

LineColumn LineIndex::at(std::uint64_t offset) const {
  offset = std::min<std::uint64_t>(offset, text_.size());
  // Offsets mostly come in ascending order: the line of the one before, or
  // the next line, is tried before a search over all lines.
  std::size_t line = last_line_;
  const auto holds = [&](std::size_t i) {
    return i < line_starts_.size() && line_starts_[i] <= offset &&
           (i + 1 == line_starts_.size() || offset < line_starts_[i + 1]);
  };
  if (!holds(line) && !holds(++line)) {
    line = block_lines_[offset / kBlock];
    while (line + 1 < line_starts_.size() && line_starts_[line + 1] <= offset) ++line;
  }
  last_line_ = line;
  const std::uint64_t line_start = line_starts_[line];
  // Within a short line the characters are counted directly.
  std::uint64_t column;
  if (offset - line_start <= kBlock) {
    column = 0;
    for (std::uint64_t i = line_start; i < offset; ++i) column += starts_char(text_[i]) ? 1 : 0;
  } else {
    column = chars_before(offset) - chars_before(line_start);
  }
  return LineColumn{static_cast<std::uint64_t>(line) + 1, 1 + column};
}

}  // namespace velto::i18n
