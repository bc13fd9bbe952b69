// SortedMap: text keys to values in one array kept in key order, with the
// read side of std::map. A compile adds a locale's manifest entries in key
// order and a catalog then only reads them: one array costs one allocation
// to build and one pass to drop, where a tree costs one node each, and
// walks it in memory order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::i18n {

template <class V>
class SortedMap {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
  using size_type = std::size_t;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  SortedMap() = default;

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_type size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  void reserve(size_type count) { items_.reserve(count); }

  const_iterator lower_bound(std::string_view key) const {
    return std::lower_bound(items_.begin(), items_.end(), key, [](const value_type& item, std::string_view k) {
      return std::string_view(item.first) < k;
    });
  }
  iterator lower_bound(std::string_view key) {
    return begin() + (std::as_const(*this).lower_bound(key) - items_.cbegin());
  }
  const_iterator find(std::string_view key) const {
    const auto at = lower_bound(key);
    return at != end() && at->first == key ? at : end();
  }
  iterator find(std::string_view key) { return begin() + (std::as_const(*this).find(key) - items_.cbegin()); }
  bool contains(std::string_view key) const { return find(key) != end(); }
  size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }
  const V& at(std::string_view key) const {
    const auto found = find(key);
    if (found == end()) throw std::out_of_range("SortedMap::at");
    return found->second;
  }
  V& at(std::string_view key) { return const_cast<V&>(std::as_const(*this).at(key)); }

  // Adds `key` unless it is in; keys in ascending order go to the end at
  // once, whatever the hint. The bool tells whether it was added.
  template <class K, class... Args>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    const std::string_view k(key);
    if (items_.empty() || std::string_view(items_.back().first) < k) {
      items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                          std::forward_as_tuple(std::forward<Args>(args)...));
      return {items_.end() - 1, true};
    }
    const iterator at = lower_bound(k);
    if (at != end() && at->first == k) return {at, false};
    const iterator added = items_.emplace(at, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                                          std::forward_as_tuple(std::forward<Args>(args)...));
    return {added, true};
  }
  template <class K, class... Args>
  iterator emplace_hint(const_iterator, K&& key, Args&&... args) {
    return try_emplace(std::forward<K>(key), std::forward<Args>(args)...).first;
  }
  template <class K, class M>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
    auto [at, added] = try_emplace(std::forward<K>(key), std::forward<M>(value));
    if (!added) at->second = std::forward<M>(value);
    return {at, added};
  }
  template <class K>
  V& operator[](K&& key) {
    return try_emplace(std::forward<K>(key)).first->second;
  }

  // Replaces the contents with `items` in any order, in time n log n (n when
  // they come sorted); of equal keys the last one stays, as insert_or_assign
  // in turn leaves it.
  void assign(std::vector<value_type> items) {
    const auto by_key = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    if (!std::is_sorted(items.begin(), items.end(), by_key)) stable_sort_in_place(items);
    auto kept = items.begin();
    for (auto it = items.begin(); it != items.end();) {
      auto last = it;
      while (last + 1 != items.end() && (last + 1)->first == it->first) ++last;
      if (kept != last) *kept = std::move(*last);
      ++kept;
      it = last + 1;
    }
    items.erase(kept, items.end());
    items_ = std::move(items);
  }

  friend bool operator==(const SortedMap& a, const SortedMap& b) { return a.items_ == b.items_; }

 private:
  // Orders the items by key, equal keys as they came, without the buffer of
  // half the items that std::stable_sort takes (a locale's manifest is
  // megabytes): their positions are sorted, then the items moved round the
  // cycles of that permutation.
  static void stable_sort_in_place(std::vector<value_type>& items) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&items](std::size_t a, std::size_t b) {
      return std::string_view(items[a].first) < std::string_view(items[b].first);
    });
    // order[i]: the position of the item that belongs at i.
    for (std::size_t start = 0; start < items.size(); ++start) {
      if (order[start] == start) continue;
      value_type held = std::move(items[start]);
      std::size_t at = start;
      while (order[at] != start) {
        const std::size_t from = order[at];
        items[at] = std::move(items[from]);
        order[at] = at;
        at = from;
      }
      items[at] = std::move(held);
      order[at] = at;
    }
  }

  std::vector<value_type> items_;
};

}  // namespace velto::i18n
