// Where the client props directive and the meta attributes #c-key and
// #c-ignore may stand.
#pragma once

#include <string_view>

#include "template_parser/ast.h"
#include "template_parser/parser/parse_error.h"

namespace velto::template_parser::validation {

Status validate_client_directive(const Node& node, std::string_view source);
Status validate_meta_attribute_placement(const Node& node, std::string_view source);

}  // namespace velto::template_parser::validation
