// Builds the catalog graph from the request's packages and fallbacks and
// the checked catalogs, and refuses a graph that is wrong as a whole.
#pragma once

#include <vector>

#include "i18n/compiler/graph_model.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

// In this order, the first failure ending it: packages and owners
// (I18N_DUPLICATE_PACKAGE, I18N_DUPLICATE_OWNER), unknown packages,
// fallback cycles, duplicate layer outputs, owner sources, @param
// declarations of translations. Reads the request's packages and fallbacks;
// takes the catalog list over.
I18nResult<CatalogGraph> check_packages_and_owners(const CompileRequest& request, std::vector<CheckedCatalog> catalogs);

}  // namespace velto::i18n
