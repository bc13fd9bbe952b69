// The outputs a compile produces for every active locale: each public
// message's value and attributes, as its owner's source-locale catalogs
// define them.
#pragma once

#include <vector>

#include "i18n/compiler/graph_model.h"

namespace velto::i18n {

// Ascending, without repeats; the union over all the owner's catalogs in
// its source locale, whatever their layer and precedence. The same walk
// fills graph.output_sources with each output's owner-source catalog (the
// one owner_source_definition picks), so that later lookups find it at once.
std::vector<OutputKey> index_public_outputs(CatalogGraph& graph);

}  // namespace velto::i18n
