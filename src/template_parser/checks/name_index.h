// A small map from names to values for the per-tag checks: a linear scan
// while it is small (the usual case, no hashing), a hash index once a tag
// carries many names, so the checks stay linear overall.
#pragma once

#include <cstddef>
#include <forward_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto::template_parser::validation {

template <class V>
class NameIndex {
 public:
  const V* find(std::string_view name) const {
    if (!index_.empty()) {
      auto it = index_.find(name);
      return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    for (const auto& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }

  // Adds a name the caller keeps alive.
  void add(std::string_view name, V value) {
    entries_.emplace_back(name, std::move(value));
    if (!index_.empty()) {
      index_.emplace(name, entries_.size() - 1);
    } else if (entries_.size() > kLinearLimit) {
      for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }
  }

  // Adds a name whose text this index keeps.
  void add_owned(std::string name, V value) { add(owned_.emplace_front(std::move(name)), std::move(value)); }

 private:
  static constexpr std::size_t kLinearLimit = 16;
  std::vector<std::pair<std::string_view, V>> entries_;
  std::unordered_map<std::string_view, std::size_t> index_;
  std::forward_list<std::string> owned_;  // stable addresses, no allocation until used
};

}  // namespace velto::template_parser::validation
