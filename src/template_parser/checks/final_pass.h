// The pass over a finished tree: the used variables of every node and body,
// and the scope checks of the names nodes introduce, in one walk.
#pragma once

#include "template_parser/ast.h"
#include "template_parser/parser/context.h"

namespace velto::template_parser {

// Sets the used-variable lists of the whole tree; returns the first scope
// fault in document order, if any.
Status finish_template(Template& t, const ParserContext& ctx);

// Only the used-variable lists; returns the template's.
TokenList propagate_used_variables(Template& t);

}  // namespace velto::template_parser
