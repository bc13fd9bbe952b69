// compile_link_unit: compiles a package's authored catalogs and writes
// their checked parses as a link unit for later compiles to link.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

// The caller holds the compiler's lock for the whole call (the cache is
// read after the compile has filled it). In order: I18N_LINK_UNIT_NESTED
// for a request that names link units, the compile's own errors,
// I18N_LINK_UNIT_LAYER for layers that would collide once flattened, then
// I18N_LINK_UNIT_CACHE and I18N_LINK_UNIT_JSON.
I18nResult<std::string> compile_link_unit(CompilerCache& cache, CompileRequest request);

// A unit gives all its catalogs the one layer and precedence of the input
// that links it. Refuses two catalogs of one locale that define the same
// message (they differ in layer or precedence, else the compile had refused
// them), which would collide only once linked. `catalogs` sorted by cache
// key; their parses are looked up in the cache.
std::optional<I18nError> check_flattened_layers(const std::vector<CatalogSpec>& catalogs, const CompilerCache& cache);

}  // namespace velto::i18n
