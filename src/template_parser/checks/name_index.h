// A small map from names to values for the per-tag checks: the first few
// names sit inline and are found by a linear scan (the usual case, with no
// allocation and no hashing); past that a hash index keeps the checks linear
// on tags with very many names.
#pragma once

#include <cstddef>
#include <forward_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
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
      return it == index_.end() ? nullptr : &at(it->second).second;
    }
    const Entry* entries = inline_entries();
    for (std::size_t i = 0; i < count_; ++i)
      if (entries[i].first == name) return &entries[i].second;
    return nullptr;
  }

  // Adds a name the caller keeps alive; the caller has checked it is new.
  void add(std::string_view name, V value) {
    if (count_ < kInline) {
      new (inline_ + count_ * sizeof(Entry)) Entry(name, std::move(value));
    } else {
      spilled_.emplace_back(name, std::move(value));
    }
    ++count_;
    if (count_ == kInline + 1) {
      for (std::size_t i = 0; i < count_; ++i) index_.emplace(at(i).first, i);
    } else if (count_ > kInline + 1) {
      index_.emplace(name, count_ - 1);
    }
  }

  // Adds a name whose text this index keeps.
  void add_owned(std::string name, V value) { add(owned_.emplace_front(std::move(name)), std::move(value)); }

 private:
  static constexpr std::size_t kInline = 16;
  using Entry = std::pair<std::string_view, V>;
  // The inline entries are left unset until added: a tag's checks make
  // indexes for every tag, and clearing them cost more than using them.
  static_assert(std::is_trivially_destructible_v<Entry>);

  const Entry* inline_entries() const { return std::launder(reinterpret_cast<const Entry*>(inline_)); }
  const Entry& at(std::size_t i) const { return i < kInline ? inline_entries()[i] : spilled_[i - kInline]; }

  alignas(Entry) unsigned char inline_[kInline * sizeof(Entry)];
  std::size_t count_ = 0;
  std::vector<Entry> spilled_;
  std::unordered_map<std::string_view, std::size_t> index_;
  std::forward_list<std::string> owned_;  // stable addresses, no allocation until used
};

}  // namespace velto::template_parser::validation
