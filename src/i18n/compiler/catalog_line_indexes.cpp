/*
 * Builds a catalog's line index on first request, then returns the same one.
 */
#include "i18n/compiler/catalog_line_indexes.h"

namespace velto::i18n {

const LineIndex& CatalogLineIndexes::of(std::size_t index) {
  // Resizing moves only the owning pointers, so references returned earlier stay valid.
  if (indexes_.size() < graph_.catalogs.size()) indexes_.resize(graph_.catalogs.size());
  std::unique_ptr<LineIndex>& slot = indexes_.at(index);
  if (!slot) slot = std::make_unique<LineIndex>(graph_.catalogs[index].source);
  return *slot;
}

const LineIndex* CatalogLineIndexes::find(const CheckedCatalog& catalog) {
  const CheckedCatalog* first = graph_.catalogs.data();
  // The subtraction below is defined only within this array.
  if (&catalog < first || &catalog >= first + graph_.catalogs.size()) return nullptr;
  return &of(static_cast<std::size_t>(&catalog - first));
}

}  // namespace velto::i18n
