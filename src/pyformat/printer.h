#pragma once
// Prints a layout document into text: each group goes flat when it fits in
// the rest of its line, otherwise breaks. Iterative; the fits test stops at
// the first line break or at the line width, so printing stays linear.
#include <cstdint>
#include <string>
#include <string_view>

#include "pyformat/document.h"

namespace velto::pyformat {

struct PrintOptions {
  std::uint32_t line_width = 88;
  std::uint32_t indent_width = 2;
  std::string_view line_ending = "\n";
};

// The line widths, both ends included, that print a document the same. Each
// fits test compares the width with columns that do not depend on it: a test
// that passed passes at every width from the widest column it measured up,
// and one that failed fails at every width below the column that failed it.
struct SameWidths {
  std::uint64_t low = 0;
  std::uint64_t high = UINT64_MAX;
};

// With `same`, also the widths that print this very text (`options.line_width`
// is among them).
std::string print_document(const Document& doc, const PrintOptions& options, SameWidths* same = nullptr);

}  // namespace velto::pyformat
