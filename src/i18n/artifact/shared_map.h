// SharedMap: a map shared by reference once built. The manifest entries of
// one output in every active locale, and many outputs of one catalog, carry
// equal contracts and interfaces; each entry holds a share of one copy.
// Reads go to the shared map; a write first makes the map this holder's own.
#pragma once

#include <initializer_list>
#include <utility>

#include "i18n/artifact/shared_record.h"

namespace velto::i18n {

template <class M>
class SharedMap {
 public:
  using key_type = typename M::key_type;
  using mapped_type = typename M::mapped_type;
  using value_type = typename M::value_type;
  using size_type = typename M::size_type;
  using const_iterator = typename M::const_iterator;
  using iterator = const_iterator;

  SharedMap() = default;
  SharedMap(M map) {
    if (!map.empty()) map_ = SharedRecord<M>(std::move(map));
  }
  SharedMap(std::initializer_list<value_type> items) : SharedMap(M(items)) {}

  const M& get() const { return map_.get(); }
  operator const M&() const { return get(); }

  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }
  size_type size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  template <class K>
  const_iterator find(const K& key) const {
    return get().find(key);
  }
  template <class K>
  bool contains(const K& key) const {
    return get().find(key) != get().end();
  }
  template <class K>
  size_type count(const K& key) const {
    return get().count(key);
  }
  template <class K>
  const mapped_type& at(const K& key) const {
    const auto found = get().find(key);
    if (found == get().end()) return get().at(key_type(key));  // throws as std::map does
    return found->second;
  }

  // The map to change, made this holder's own first.
  M& edit() { return map_.edit(); }
  template <class K>
  mapped_type& operator[](K&& key) {
    return edit()[std::forward<K>(key)];
  }

  // Whether both hold a share of one map (then they are also equal).
  bool shares(const SharedMap& other) const { return map_.shares(other.map_); }

  friend bool operator==(const SharedMap& a, const SharedMap& b) { return a.shares(b) || a.get() == b.get(); }
  friend bool operator==(const SharedMap& a, const M& b) { return a.get() == b; }

 private:
  SharedRecord<M> map_;  // no share while empty
};

}  // namespace velto::i18n
