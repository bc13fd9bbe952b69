// The outputs a compile produces for every active locale: each public
// message's value and attributes, as its owner's source-locale catalogs
// define them.
#pragma once

#include <vector>

#include "i18n/compiler/graph_model.h"

namespace velto::i18n {

// Ascending, without repeats; the union over all the owner's catalogs in
// its source locale, whatever their layer and precedence.
std::vector<OutputKey> collect_public_outputs(const CatalogGraph& graph);

// The same list, with graph.output_sources filled as index_output_sources
// (owner_sources.h) fills it for the list: one walk over the owners'
// source catalogs serves both.
std::vector<OutputKey> index_public_outputs(CatalogGraph& graph);

}  // namespace velto::i18n
