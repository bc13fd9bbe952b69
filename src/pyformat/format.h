#pragma once
// Formats a module of expression statements (what the template formatter's
// wrapper is) into text, in the layout of its stable style.
#include <cstdint>
#include <string>
#include <string_view>

#include "pyast/parser.h"
#include "pyformat/printer.h"

namespace velto::pyformat {

// Name, version and source revision of this formatter.
inline constexpr std::string_view kFormatterIdentity = "velto-pyformat@0.1.0+1";

struct FormatOptions {
  std::uint32_t line_width = 88;
  std::uint32_t indent_width = 2;
  std::string_view line_ending = "\n";
  // Of several pairs of parentheses around one node the outermost is
  // printed, and a comment after the closing bracket of an inner pair moves
  // inside it. With this set, a node with such a comment keeps its
  // innermost pair, and the comment stays after a closing bracket, on its
  // line or on a line of its own.
  bool keep_commented_pairs = false;
  // With this set too, such a node keeps the pairs around it from the
  // outermost down to the innermost that a comment follows, so that a
  // comment between two closing brackets keeps both.
  bool nest_commented_pairs = false;
};

struct FormatOutcome {
  bool ok = false;
  std::string text;
  std::string error;
  // The line widths that give this same outcome (a failure comes before
  // any width is looked at).
  SameWidths same;
};

// `parsed` must come from parse_module (statements) over its own source.
FormatOutcome format_module(const pyast::ParsedSource& parsed, const FormatOptions& options);

}  // namespace velto::pyformat
