// Line and column of many offsets in one text, in time independent of how
// far into the text they lie: lines end only at U+000A, columns count
// characters, both 1-based (the rule of line_column_at). Not for use by
// several threads at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "i18n/error/i18n_error.h"

namespace velto::i18n {

class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // An offset past the end stands for the end.
  LineColumn at(std::uint64_t offset) const;

 private:
  // Characters before byte `offset`, from the nearest checkpoint.
  std::uint64_t chars_before(std::uint64_t offset) const;

  static constexpr std::uint64_t kBlock = 256;
  std::string_view text_;
  std::vector<std::uint64_t> line_starts_;
  std::vector<std::uint64_t> block_chars_;  // characters before each multiple of kBlock
  // The line that holds each multiple of kBlock: a search starts there and
  // steps over the few lines of one block, instead of halving all lines.
  std::vector<std::size_t> block_lines_;
  // The line of the last offset asked for (an index into line_starts_): a
  // hint only, so an index is used by one thread at a time.
  mutable std::size_t last_line_ = 0;
};

}  // namespace velto::i18n
