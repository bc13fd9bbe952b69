// The cache step of a compile: evict what the request no longer names,
// then reuse each authored catalog whose key and source digest are
// unchanged and check the others, counting all of it.
#pragma once

#include <optional>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

// Refuses, before the cache is touched, what would make two catalogs
// alias: a NUL byte in a package, layer or path (I18N_CATALOG_NAME), and
// two specs with one cache key but different sources
// (I18N_DUPLICATE_CATALOG).
std::optional<I18nError> check_catalog_identities(const std::vector<CatalogSpec>& specs);

// Evicts, then walks the specs sorted by package, locale, precedence,
// layer and path (stable), appending one CheckedCatalog each to `out`. The
// first failing check ends it; entries made before stay, and the failing
// key keeps its old entry. Fills the four cache counters of `stats`.
std::optional<I18nError> check_catalogs_through_cache(CompilerCache& cache, std::vector<CatalogSpec> specs,
                                                      CompileStats& stats, std::vector<CheckedCatalog>& out);

}  // namespace velto::i18n
