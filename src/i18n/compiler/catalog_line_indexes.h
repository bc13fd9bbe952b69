// Line and column in the sources of one graph's catalogs: each source is
// indexed once per compile, however many steps of it locate offsets there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/line_index.h"

namespace velto::i18n {

class CatalogLineIndexes {
 public:
  // `graph` must outlive the indexes and keep its catalogs.
  explicit CatalogLineIndexes(const CatalogGraph& graph) : graph_(graph) {}

  // Line and column of `offset` in the source of catalog `index`.
  LineColumn at(std::size_t index, std::uint64_t offset) { return of(index).at(offset); }
  const LineIndex& of(std::size_t index);
  // The index of `catalog`'s source when it is one of the graph's catalogs
  // (the same object), else nullptr.
  const LineIndex* find(const CheckedCatalog& catalog);

 private:
  const CatalogGraph& graph_;
  std::vector<std::unique_ptr<LineIndex>> indexes_;  // by catalog index, once built
};

}  // namespace velto::i18n
