#pragma once

#include <string>
#include <utility>

#include "pyast/nfkc.h"
#include "template_parser/ast.h"

namespace velto::template_parser {

// Variable names compare in NFKC form, as Python compares identifiers.
using pyast::nfkc;

// A name a node binds, as Python binds it: its text in NFKC form, its
// position that of the name as written.
inline Token as_bound_name(Token name) {
  std::string normalized = nfkc(name.content.view());
  if (normalized != name.content.view()) name.content = TokenText(normalized);
  return name;
}

// The name a bound-name token stands for, as written in `source`; its
// content when its span does not hold that name.
inline std::string_view written_text(std::string_view source, const Token& token) {
  const std::string_view name = token.content.view();
  if (token.start_index >= token.end_index || token.end_index > source.size()) return name;
  const std::string_view written = source.substr(token.start_index, token.end_index - token.start_index);
  return written == name || nfkc(written) == name ? written : name;
}

}  // namespace velto::template_parser
