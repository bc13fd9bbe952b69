// The attribute rules of one start tag: its built-in rule, or else the
// caller's rule for it.
#pragma once

#include <string_view>

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser::validation {

Status validate_tag_rules(const Node& node, const TagRulesMap& user_rules, std::string_view source);

}  // namespace velto::template_parser::validation
