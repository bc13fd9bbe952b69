#include "i18n/runtime/catalog_document.h"

#include "i18n/artifact/artifact_json.h"
#include "i18n/runtime/artifact_loader.h"

namespace velto::i18n::runtime {

std::string write_catalog_document(const CompiledCatalogState& state) {
  // A loaded state has passed the schema and compiler version checks, so
  // both are the constants.
  return write_compile_result(CompileResultParts{
      kCompiledSchemaVersion, kCompilerVersion, state.revision, artifact_views(state.artifacts), state.manifest,
      state.source_maps, state.stats, state.formats, state.formats_revision, state.diagnostics});
}

}  // namespace velto::i18n::runtime
