// The output loop of a compile: for each active locale (sorted, without
// repeats) and each public output, the compiled lines, the manifest entry
// and the source maps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "i18n/artifact/artifact_revision.h"
#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"

namespace velto::i18n {

// Fills `artifacts`, `manifest`, `source_maps` and `stats.linked_outputs`
// of the result: each output is checked, selected and lowered per active
// locale in order, and the first error of any step ends the compile. Once
// the loop is done, the outputs and the graph's lookup indexes
// (`definitions`, `output_sources`) go: the rest of a compile reads only
// the catalogs, and needs the most memory. `revision`, when given, starts
// its head once the texts are joined.
std::optional<I18nError> assemble_outputs(CatalogGraph& graph, std::vector<OutputKey> outputs,
                                          std::vector<std::string> active_locales, const FormatRegistrySpec& registry,
                                          CompileResult& result, RevisionHasher* revision = nullptr);

}  // namespace velto::i18n
