// parse_ftl_source: a whole Fluent text into the source tree, never failing
// as a whole: an entry that does not parse becomes Junk plus one error.
#pragma once

#include <vector>

#include "fluent/ast.h"
#include "fluent/source_span.h"
#include "fluent/syntax_error.h"

namespace velto::fluent {

struct ParseResult {
  Resource resource;
  std::vector<FtlSyntaxError> errors;  // one per Junk entry, in source order
};

// `source` spans a whole text (as made by new_shared_source); every leaf of
// the result is a subspan of it and every range a byte offset into it.
ParseResult parse_ftl_source(const SourceSpanText& source);

}  // namespace velto::fluent
