#include <algorithm>
#include <numeric>
#include <vector>

#include "fluent/ast.h"

namespace velto::fluent {

namespace {

// Up to this many, a scan is as fast as a search and needs no index.
constexpr std::size_t kScanned = 8;

}  // namespace

const Attribute* AttributeList::find(std::string_view name) const {
  if (by_name_ == nullptr) {
    for (const Attribute& attribute : *this) {
      if (attribute.id.name.text() == name) return &attribute;
    }
    return nullptr;
  }
  const std::uint32_t* const end = by_name_ + size();
  const std::uint32_t* at = std::lower_bound(
      by_name_, end, name, [this](std::uint32_t i, std::string_view key) { return (*this)[i].id.name.text() < key; });
  return at != end && (*this)[*at].id.name.text() == name ? &(*this)[*at] : nullptr;
}

AttributeList index_attributes(NodeArena& nodes, NodeList<Attribute> list) {
  if (list.size() <= kScanned) return AttributeList(list, nullptr);
  std::vector<std::uint32_t> order(list.size());
  std::iota(order.begin(), order.end(), 0u);
  // Stable: among equal names the first in source order comes first.
  std::stable_sort(order.begin(), order.end(), [&list](std::uint32_t a, std::uint32_t b) {
    return list[a].id.name.text() < list[b].id.name.text();
  });
  return AttributeList(list, nodes.adopt(std::move(order)).data());
}

}  // namespace velto::fluent
