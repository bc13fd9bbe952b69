#pragma once
// Display names of tokens ("Name", "Rpar", "Comma", keyword names such as
// "For"), and the "Kind:text" description that comment anchors use.
#include <string>
#include <string_view>

#include "pyast/token.h"

namespace velto::pyast {

// `text` is the token's source text; it tells keywords from names and
// integers from floats.
std::string_view token_display_name(const Token& token, std::string_view text);

// "Name:total", "Rpar:)".
std::string token_description(const Token& token, std::string_view source);

// Tokens that carry no code: comments, line ends, indentation, end of input.
bool is_trivia_token(TokenKind kind);

}  // namespace velto::pyast
