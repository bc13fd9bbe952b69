#pragma once
// The expression sandbox: rewrites one Python expression so that every free
// variable read, attribute access, subscript, slice, call, assignment
// expression, f-string and t-string goes through a sandbox function, and
// reports the reads, the assignment targets and the comments it met.
//
// Positions in the records are byte offsets into the caller's text (without
// the wrapper), half-open; line_col is (line, column), 1-based, the column
// counted in Unicode scalar values, lines broken at "\n", "\r\n" and "\r".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pyast/ast.h"
#include "pyast/parser.h"
#include "text/line_index.h"

namespace velto::safe_eval {

using velto::LineCol;

struct Token {
  std::string content;
  std::uint32_t start_index = 0;
  std::uint32_t end_index = 0;
  LineCol line_col;
  bool operator==(const Token&) const = default;
};

// A `#` comment: `token` is the whole comment, `value` its text after '#'.
struct Comment {
  Token token;
  Token value;
  bool operator==(const Comment&) const = default;
};

struct SafeEvalOutput {
  std::vector<Token> used_variables;      // ordered by start_index
  std::vector<Token> assigned_variables;  // ordered by start_index
  std::vector<Comment> comments;          // in text order
  // The rewritten tree; `tree.body` is the rewritten expression. Its ranges
  // are offsets into the wrapped text ("(\n" + caller's text + "\n)").
  pyast::ParsedSource tree;
};

struct TransformResult {
  bool ok = false;
  std::string error;  // "Parse error: ...", "Validation Error: ..." or "SyntaxError: ..."
  SafeEvalOutput output;
};

struct WrappedParseResult {
  bool ok = false;
  std::string error;  // "Parse error: ..." with byte ranges relative to the caller's text
  pyast::ParsedSource parsed;
};

struct SafeEvalResult {
  bool ok = false;
  std::string text;  // the generated source on success, the message on failure
};

// Parses "(\n" + source + "\n)", rewrites it and collects the records.
TransformResult transform_expression(std::string_view source);

// Parses `wrapped` (the caller's text placed after a prefix of
// `prefix_length` bytes) as one expression. On failure every "byte range A..B"
// of the message is shifted back into `caller_text` and, when it lies inside
// it, followed by ": '<text>'" (at most kExcerptChars characters of it, then
// "..." when it is longer). The first `wrapper_brackets` levels of brackets
// are the wrapper's and do not count toward CPython's bracket limit.
WrappedParseResult parse_wrapped_expression(std::string_view wrapped, std::string_view caller_text,
                                            std::size_t prefix_length, std::size_t wrapper_brackets);

// For an expression parsed from a wrapped text (`offset` bytes of prefix)
// that has passed every other check: the refusal when its sandbox rewrite
// would print with more nested brackets than CPython compiles, or nullopt.
// The tree may be rewritten in place.
std::optional<std::string> rewrite_nesting_refusal(pyast::ParsedSource& tree, std::uint32_t offset);

// The rewrite printed back to Python source (what the Python `safe_eval` returns).
SafeEvalResult safe_eval(std::string_view source);

// Text signature and docstring of the Python function, joined as the
// binding layer stores them ("safe_eval(source)\n--\n\n" + docstring).
std::string_view safe_eval_doc();

}  // namespace velto::safe_eval
