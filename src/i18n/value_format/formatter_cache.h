#pragma once
// Built formatters kept between calls, keyed by what they were built from
// (the locale text exactly as given plus the profile's settings). The locale
// data never changes while the process runs, so a kept formatter writes the
// same text as a fresh one; building one costs far more than using it. Each
// cache is used by one caller at a time (taken from a platform::ObjectPool)
// because formatters of the locale library are not safe for concurrent use.
// A full cache is emptied at once, which bounds its memory. A lookup after
// any of the locale library's allocations failed empties it first: an entry
// may have been made, or changed inside the library, while memory ran out
// (the use that made it ends in MemoryError).

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "i18n/icu/icu_memory.h"

namespace velto::i18n::value_format {

// "<tag>\0<extra>\0<locale>": tag and extra are ours and hold no NUL, so
// two different triples never give one key. The extra comes in parts,
// joined here, so that no caller builds a string for it. Short keys (all
// real ones) stay on the stack: a lookup allocates nothing.
class CacheKey {
 public:
  CacheKey(std::string_view tag, std::string_view locale_text, std::initializer_list<std::string_view> extra = {}) {
    size_ = tag.size() + locale_text.size() + 2;
    for (const std::string_view part : extra) size_ += part.size();
    char* at = inline_;
    if (size_ > sizeof inline_) {
      heap_.resize(size_);
      at = heap_.data();
    }
    data_ = at;
    at = copy(at, tag);
    *at++ = '\0';
    for (const std::string_view part : extra) at = copy(at, part);
    *at++ = '\0';
    copy(at, locale_text);
  }
  CacheKey(const CacheKey&) = delete;
  CacheKey& operator=(const CacheKey&) = delete;

  std::string_view view() const { return {data_, size_}; }

 private:
  static char* copy(char* to, std::string_view from) {
    if (!from.empty()) std::memcpy(to, from.data(), from.size());
    return to + from.size();
  }

  char inline_[96];
  std::string heap_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

template <class Formatter>
class FormatterCache {
 public:
  static constexpr std::size_t kCapacity = 64;

  // Inlined: on the path of every call, and not inlined by itself where the
  // formatter's type is visible outside its file.
  [[gnu::always_inline]] Formatter* find(const CacheKey& key) {
    if (epoch_.moved()) entries_.clear();
    const auto it = entries_.find(key.view());
    return it == entries_.end() ? nullptr : it->second.get();
  }

  Formatter* insert(const CacheKey& key, std::unique_ptr<Formatter> formatter) {
    if (entries_.size() >= kCapacity) entries_.clear();
    auto& slot = entries_[std::string(key.view())];
    slot = std::move(formatter);
    return slot.get();
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // Equality of bytes, spelled out: the standard one's three-way compare
  // is not always inlined into the large functions that look keys up.
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
      return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
    }
  };
  std::unordered_map<std::string, std::unique_ptr<Formatter>, Hash, Equal> entries_;
  icu_memory::FailureEpoch epoch_;
};

}  // namespace velto::i18n::value_format
