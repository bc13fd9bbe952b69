// The attributes of one start tag checked against each other and their
// values: repeats, two spellings of one attribute, clashing control-flow
// attributes, blank values and forbidden template values.
#pragma once

#include <string_view>

#include "template_parser/ast.h"
#include "template_parser/parser/parse_error.h"

namespace velto::template_parser::validation {

Status check_start_tag_attributes(const Node& node, std::string_view source);

}  // namespace velto::template_parser::validation
