#pragma once
// Prints an expression tree back to Python source, with the fewest
// parentheses the precedence rules need.
#include <string>
#include <string_view>

#include "pyast/ast.h"

namespace velto::pyast {

struct GeneratorOptions {
  // One expression prints on one line; these two are the settings a
  // statement printer would use and are kept so callers can state them.
  std::string_view indent = "    ";
  std::string_view line_ending = "\n";
  // 0: every literal keeps its own quote; otherwise '\'' or '"' for all.
  char preferred_quote = 0;
};

// Prints `e` at the lowest precedence: the outermost expression gets no
// enclosing parentheses.
std::string generate_source(const Expr* e, const GeneratorOptions& options = {});
void generate_source(const Expr* e, const GeneratorOptions& options, std::string& out);

// A string value written as Python's repr writes it (quote choice included).
void write_repr_string(std::string_view value, std::string& out);

}  // namespace velto::pyast
