#pragma once
// Byte offset -> (line, column) over one text. Lines break at "\n", "\r\n"
// and a lone "\r"; columns count Unicode scalar values, both 1-based.
#include <cstdint>
#include <string_view>
#include <vector>

namespace velto::pyast {

struct LineCol {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // Offsets past the end are clamped to the end.
  LineCol at(std::size_t offset) const;
  // The zero-based line that holds `offset` (clamped like `at`).
  std::size_t line_of(std::size_t offset) const;
  std::size_t line_count() const { return starts_.size(); }
  std::size_t line_start(std::size_t line_zero_based) const { return starts_[line_zero_based]; }

 private:
  // Characters before byte `offset` of the text, in O(kBlock) time.
  std::size_t chars_before(std::size_t offset) const;

  static constexpr std::size_t kBlock = 64;
  std::string_view text_;
  std::vector<std::uint32_t> starts_;
  // Characters before each multiple of kBlock, then all of them: columns on
  // long lines stay cheap.
  std::vector<std::uint32_t> block_chars_;
};

}  // namespace velto::pyast
