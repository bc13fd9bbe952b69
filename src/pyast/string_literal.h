#pragma once
// Decoding of string literal bodies (escape sequences) into their values.
#include <string>
#include <string_view>

#include "pyast/syntax_error.h"

namespace velto::pyast {

struct StringDecodeOptions {
  bool raw = false;
  bool bytes = false;
  bool fstring = false;  // "{{" and "}}" stand for one brace
};

// Appends the value of `body` (the text between the quotes) to `out`.
// `body_offset` is the body's offset in the source, for error ranges.
// Lone surrogates from \u escapes are kept in their 3-byte form; bytes keep
// one char per byte.
bool decode_string_body(std::string_view body, std::uint32_t body_offset, StringDecodeOptions opts, std::string& out,
                        SyntaxError& error);

}  // namespace velto::pyast
