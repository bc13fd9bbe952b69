#pragma once
// Python 3.12 tokenizer with PEP 701 f-strings (and t-strings), producing
// the full token stream: comments, NEWLINE/NL/INDENT/DEDENT included.
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "pyast/syntax_error.h"
#include "pyast/token.h"

namespace velto::pyast {

// Nesting of brackets allowed before the tokenizer refuses the text.
inline constexpr std::size_t kMaxBracketDepth = 200;
// As CPython: at most 149 f-strings (and t-strings) nested in each other.
inline constexpr std::size_t kMaxFStringDepth = 150;

struct TokenizeResult {
  std::vector<Token> tokens;
  bool ok = true;
  SyntaxError error;
};

// Tokenizes the whole text. On failure `ok` is false and `tokens` holds what
// was read before the error. `enclosing_brackets` is how many levels of the
// text's brackets are a caller's wrapper around the user's own text: they do
// not count toward kMaxBracketDepth.
TokenizeResult tokenize(std::string_view source, std::size_t enclosing_brackets = 0);

// Helpers shared with the parser.
bool is_python_keyword(std::string_view word);

// What the letters right before a string's opening quote make of it.
struct StringPrefix {
  bool raw = false;
  bool bytes = false;
  bool f = false;
  bool t = false;
};
// `letters` is the whole identifier run before the quote; nullopt when it is
// no string prefix (a name, and the string after it stands alone).
std::optional<StringPrefix> string_prefix(std::string_view letters);

}  // namespace velto::pyast
