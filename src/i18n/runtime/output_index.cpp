#include "i18n/runtime/output_index.h"

#include <cstring>

#include "json/string_scan.h"

namespace velto::i18n::runtime {

namespace {

// A multiply-and-fold hash over 8-byte words: output ids and locales are
// short, and the table is never larger than the manifest.
std::uint64_t mix_text(std::uint64_t h, std::string_view text) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  const char* p = text.data();
  std::size_t n = text.size();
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
  std::size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;  // at most half full
  if (capacity <= slots_.size()) return;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{});
  size_ = 0;
  for (const Slot& slot : old) {
    if (slot.used) insert(slot.locale, slot.output, slot.value);
  }
}

bool OutputIndex::insert(std::string_view locale, std::string_view output, const ResolvedOutput& value) {
  if (2 * (size_ + 1) > slots_.size()) reserve(size_ + 1 > 8 ? 2 * (size_ + 1) : 8);
  const std::uint64_t hash = hash_of(locale, output);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (!slot.used) {
      slot = Slot{hash, locale, output, value, true};
      ++size_;
      return true;
    }
    if (slot.hash == hash && slot.locale == locale && slot.output == output) return false;
  }
}

const ResolvedOutput* OutputIndex::find(std::string_view locale, std::string_view output) const {
  if (slots_.empty()) return nullptr;
  const std::uint64_t hash = hash_of(locale, output);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used) return nullptr;
    if (slot.hash == hash && same(slot.locale, locale) && same(slot.output, output)) return &slot.value;
  }
}

}  // namespace velto::i18n::runtime
