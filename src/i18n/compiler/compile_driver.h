// compile_catalog_graph: the one entry into the graph compiler. Runs the
// request checks, the catalog cache, the graph checks and the output
// assembly in their fixed order and returns the first error met.
#pragma once

#include "i18n/artifact/artifact_revision.h"
#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

// The caller holds the compiler's lock for the whole call. On failure the
// cache keeps the evictions and entries made before the failing step.
I18nResult<CompileResult> compile_catalog_graph(CompilerCache& cache, CompileRequest request);

// The same compile with its revision left empty, for a caller that sets it
// later (from the document's own writing, write_revised_compile_result, or
// hashed beside the load of the result) or never reads it (a link unit).
// With `revision`, the revision's head is started as soon as the artifact
// texts are joined (see RevisionHasher::start_head); a compile that fails
// stops it before the result goes.
I18nResult<CompileResult> compile_catalog_content(CompilerCache& cache, CompileRequest request,
                                                  RevisionHasher* revision = nullptr);

}  // namespace velto::i18n
