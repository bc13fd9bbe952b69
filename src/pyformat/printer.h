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

std::string print_document(const Document& doc, const PrintOptions& options);

}  // namespace velto::pyformat
