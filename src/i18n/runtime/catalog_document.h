#pragma once
// The compile-result document of a loaded catalog, written from the members
// the state keeps: the text is made when asked for, never held.

#include <string>

#include "i18n/runtime/catalog_state.h"

namespace velto::i18n::runtime {

// The document the compile wrote for this state, byte for byte (for a state
// loaded from a text: that text as the document writer gives it). Reads the
// state only, so any number of threads may call it at once.
std::string write_catalog_document(const CompiledCatalogState& state);

}  // namespace velto::i18n::runtime
