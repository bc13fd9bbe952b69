// No shadowing: the names a node introduces must not be visible where it
// stands, must not be context variables the template reads, and must not be
// introduced twice by the same node.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser::validation {

using UsedNames = std::unordered_set<std::string>;

// `enclosing` holds the NFKC forms of the names visible at the start of
// `elements`.
Status check_variable_scopes_from(const std::vector<TemplateElement>& elements, const UsedNames& used,
                             std::vector<std::string> enclosing, const ParserContext& ctx);

Status check_introduced_variables(const std::vector<Token>& introduced, const UsedNames& used,
                                  const std::vector<std::string>& enclosing, std::string_view place,
                                  std::string_view source);

}  // namespace velto::template_parser::validation
