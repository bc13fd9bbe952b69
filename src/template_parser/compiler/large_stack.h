// Forwarding header for the formatter: the large-stack runner lives in
// platform/large_stack.h, the depth that calls for it in template_parser/ast.h.
#pragma once

#include "platform/large_stack.h"
#include "template_parser/ast.h"

namespace velto::template_parser::compiler {
using platform::run_on_large_stack;
using template_parser::kLargeStackDepth;
}  // namespace velto::template_parser::compiler
