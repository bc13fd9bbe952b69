// Line and column of many offsets in one catalog text: text/'s index with
// the catalog rule (lines end only at U+000A, as in line_column_at) and the
// line of the last answer kept as the next hint, since offsets mostly come
// in ascending order. Not for use by several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "i18n/error/i18n_error.h"
#include "text/line_index.h"

namespace velto::i18n {

class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : lines_(text, LineBreaks::LineFeed) {}
  // An offset past the end stands for the end.
  LineColumn at(std::uint64_t offset) const { return lines_.at(offset, last_line_); }

 private:
  velto::LineIndex lines_;
  mutable std::size_t last_line_ = 0;
};

}  // namespace velto::i18n
