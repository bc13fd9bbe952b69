#pragma once
// OutputIndex: manifest locale and output id to the entry, bundle and
// message found at load, the lookup of every format call. One open-addressed
// table of a power-of-two size keyed by both texts: one hash of short texts
// and no division, where two nested hash maps took two of each.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fluent/bundle.h"
#include "i18n/artifact/compile_result.h"

namespace velto::i18n::runtime {

// One manifest entry with its bundle and message found at load; the
// message's nodes are the bundle's to build when first formatted.
struct ResolvedOutput {
  const ManifestEntry* entry = nullptr;
  const fluent::FluentBundle* bundle = nullptr;
  fluent::MessageSlot message;
};

class OutputIndex {
 public:
  // The keys are views: their texts must outlive the index.
  void reserve(std::size_t count);
  // False (and nothing changes) when the pair is already in.
  bool insert(std::string_view locale, std::string_view output, const ResolvedOutput& value);
  // Null when the pair is not in.
  const ResolvedOutput* find(std::string_view locale, std::string_view output) const;
  std::size_t size() const { return size_; }

 private:
  // The output id as a pointer and length and the locale as its number in
  // locales_: 40 bytes an entry where two views took 56.
  struct Entry {
    const char* output = nullptr;
    std::uint32_t output_size = 0;
    std::uint32_t locale = 0;
    ResolvedOutput value;
  };
  // A slot holds the entry's index + 1 (0: empty) and the high half of its
  // hash, so most misses never touch an entry.
  struct Slot {
    std::uint32_t entry = 0;
    std::uint32_t hash_high = 0;
  };
  static std::uint64_t hash_of(std::string_view locale, std::string_view output);
  void rehash(std::size_t capacity);
  // The number of `locale` in locales_, added when new; entries come in
  // runs of one locale, so the last one is tried first.
  std::uint32_t locale_number(std::string_view locale);

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::vector<std::string_view> locales_;  // a few, in order of first insert
  std::size_t size_ = 0;
};

}  // namespace velto::i18n::runtime
