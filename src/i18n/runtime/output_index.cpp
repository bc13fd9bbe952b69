/*
 * Stores manifest outputs in a vector and finds them through a separate hash table with linear
 * probing. Inserting first looks the pair up, then appends the entry and either fills one slot or
 * rebuilds the table at a larger size. Lookups walk from the hash's home slot to a match or an
 * empty slot, which exists because the table is kept at most half full. Nothing is ever removed,
 * so an empty slot proves absence. Pointers from a lookup lead into the vector, and a later insert
 * may invalidate them.
 */
#include "i18n/runtime/output_index.h"

#include <cstring>
#include <stdexcept>

#include "json/string_scan.h"

namespace velto::i18n::runtime {

namespace {

// A multiply-and-fold hash over 8-byte words: output ids and locales are
// short, and the table is never larger than the manifest.
std::uint64_t mix_text(std::uint64_t h, std::string_view text) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  const char* p = text.data();
  std::size_t n = text.size();
  // The length goes into the hash because the tail is padded with zeros: "a" and "a" plus a zero
  // byte would otherwise mix the same word.
  h ^= n * kMul;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  // Fewer than 8 bytes remain, so the largest shift is 48. The tail "ab" becomes 0x6261.
  for (std::size_t i = 0; i < n; ++i) tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  h = (h ^ tail) * kMul;
  return h ^ (h >> 32);
}

bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && json::same_bytes(a.data(), b.data(), a.size());
}

}  // namespace

std::uint64_t OutputIndex::hash_of(std::string_view locale, std::string_view output) {
  return mix_text(mix_text(0x2545F4914F6CDD1DULL, locale), output);
}

void OutputIndex::reserve(std::size_t count) {
  entries_.reserve(count);
  // For a count of 20 the capacity goes 16, 32, 64, since 32 is below 40. Powers of two let `hash
  // & mask` stand in for a remainder.
  std::size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;  // at most half full
  if (capacity > slots_.size()) rehash(capacity);
}

std::uint32_t OutputIndex::locale_number(std::string_view locale) {
  if (!locales_.empty() && same(locales_.back(), locale)) return static_cast<std::uint32_t>(locales_.size() - 1);
  for (std::size_t i = 0; i < locales_.size(); ++i) {
    if (same(locales_[i], locale)) return static_cast<std::uint32_t>(i);
  }
  locales_.push_back(locale);
  return static_cast<std::uint32_t>(locales_.size() - 1);
}

void OutputIndex::rehash(std::size_t capacity) {
  slots_.assign(capacity, Slot{});
  const std::size_t mask = capacity - 1;
  // The entries are already distinct, so each needs just a free slot and no key comparison.
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const Entry& entry = entries_[e];
    const std::uint64_t hash = hash_of(locales_[entry.locale], std::string_view(entry.output, entry.output_size));
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{static_cast<std::uint32_t>(e + 1), static_cast<std::uint32_t>(hash >> 32)};
  }
}

bool OutputIndex::insert(std::string_view locale, std::string_view output, const ResolvedOutput& value) {
  if (find(locale, output)) return false;
  // Slots store index + 1 in 32 bits with 0 meaning empty, so the count must stay below that
  // limit.
  if (entries_.size() + 1 >= UINT32_MAX || output.size() > UINT32_MAX) {
    throw std::length_error("output index is full");
  }
  entries_.push_back(Entry{output.data(), static_cast<std::uint32_t>(output.size()), locale_number(locale), value});
  size_ = entries_.size();
  // The new entry is already in entries_, so a rebuild places it as well and the function returns.
  // With 16 slots, the ninth entry triggers growth to 32.
  if (2 * size_ > slots_.size()) {
    std::size_t capacity = slots_.empty() ? 16 : slots_.size();
    while (capacity < 2 * size_) capacity *= 2;
    rehash(capacity);
    return true;
  }
  const std::uint64_t hash = hash_of(locale, output);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].entry != 0) i = (i + 1) & mask;
  slots_[i] = Slot{static_cast<std::uint32_t>(size_), static_cast<std::uint32_t>(hash >> 32)};
  return true;
}

const ResolvedOutput* OutputIndex::find(std::string_view locale, std::string_view output) const {
  if (slots_.empty()) return nullptr;
  const std::uint64_t hash = hash_of(locale, output);
  const auto high = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    if (slot.entry == 0) return nullptr;
    // Equal high halves do not prove a match, so both texts are still compared below.
    if (slot.hash_high != high) continue;
    const Entry& entry = entries_[slot.entry - 1];
    if (same(std::string_view(entry.output, entry.output_size), output) && same(locales_[entry.locale], locale)) {
      return &entry.value;
    }
  }
}

}  // namespace velto::i18n::runtime
