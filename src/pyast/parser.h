#pragma once
// Recursive-descent parser for Python 3.12 expressions (plus t-strings), and
// a module mode made of expression statements.
#include <memory>
#include <string_view>
#include <vector>

#include "pyast/ast.h"
#include "pyast/syntax_error.h"
#include "pyast/token.h"

namespace velto::pyast {

// Deepest tree the parser builds; deeper input is refused with a clear error
// instead of exhausting the stack of the walks that follow.
inline constexpr std::uint32_t kMaxTreeHeight = 1000;

// A parse result owns its arena; the source text is copied into it so that
// every string_view in the tree and `source` stay valid as long as this does.
struct ParsedSource {
  std::unique_ptr<Arena> arena = std::make_unique<Arena>();
  std::string_view source;
  std::vector<Token> tokens;      // the full stream, comments and NL included
  Expr* body = nullptr;           // expression mode
  std::vector<Expr*> statements;  // module mode: one per expression statement
};

struct ParseOutcome {
  bool ok = false;
  ParsedSource parsed;
  SyntaxError error;
};

// Parses the text as one expression, as Python's eval mode does. The first
// `enclosing_brackets` levels of brackets are a caller's wrapper and do not
// count toward the tokenizer's bracket limit.
ParseOutcome parse_expression(std::string_view source, std::size_t enclosing_brackets = 0);

// Parses the text as a module whose statements are expression statements.
ParseOutcome parse_module(std::string_view source);

}  // namespace velto::pyast
