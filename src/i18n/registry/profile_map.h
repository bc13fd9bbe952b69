#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::i18n {

// Profile name to profile, kept in byte order of the names. A sorted vector:
// registries are read once and then looked up and written whole, so one
// contiguous block beats a node per profile on every step.
template <class Profile>
class ProfileMap {
 public:
  using value_type = std::pair<std::string, Profile>;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  ProfileMap() = default;

  // Entries in any order; of equal names the later one is kept.
  static ProfileMap from_entries(std::vector<value_type> entries) {
    ProfileMap map;
    if (!strictly_ordered(entries)) {
      std::stable_sort(entries.begin(), entries.end(),
                       [](const value_type& a, const value_type& b) { return a.first < b.first; });
      // Of each run of equal names keep the last (the later in the input).
      std::size_t out = 0;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
        if (out != i) entries[out] = std::move(entries[i]);
        ++out;
      }
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(out), entries.end());
    }
    map.entries_ = std::move(entries);
    return map;
  }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

  const_iterator find(std::string_view name) const {
    const auto it = lower(name);
    return it != entries_.end() && it->first == name ? it : end();
  }
  const Profile& at(std::string_view name) const {
    const auto it = find(name);
    if (it == end()) throw std::out_of_range("no profile of that name");
    return it->second;
  }
  // The profile under `name`, inserted as a default one when missing.
  Profile& operator[](std::string_view name) {
    auto it = lower(name);
    if (it == entries_.end() || it->first != name) it = entries_.emplace(it, std::string(name), Profile{});
    return it->second;
  }
  void insert_or_assign(std::string name, Profile profile) {
    auto it = lower(name);
    if (it != entries_.end() && it->first == name) {
      it->second = std::move(profile);
    } else {
      entries_.emplace(it, std::move(name), std::move(profile));
    }
  }

  bool operator==(const ProfileMap&) const = default;

 private:
  static bool strictly_ordered(const std::vector<value_type>& entries) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
      if (!(entries[i - 1].first < entries[i].first)) return false;
    }
    return true;
  }
  auto lower(std::string_view name) { return lower_in(entries_, name); }
  auto lower(std::string_view name) const { return lower_in(entries_, name); }
  template <class Entries>
  static auto lower_in(Entries& entries, std::string_view name) {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const value_type& e, std::string_view n) { return std::string_view(e.first) < n; });
  }

  std::vector<value_type> entries_;
};

}  // namespace velto::i18n
