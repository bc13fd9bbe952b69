#pragma once
// Built formatters kept per thread, keyed by what they were built from (the
// locale text exactly as given plus the profile's settings). The locale data
// never changes while the process runs, so a kept formatter writes the same
// text as a fresh one; building one costs far more than using it. Per thread
// because formatters of the locale library are not safe for concurrent use.
// A full cache is emptied at once, which bounds its memory.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velto::i18n::value_format {

template <class Formatter>
class FormatterCache {
 public:
  static constexpr std::size_t kCapacity = 64;

  Formatter* find(const std::string& key) {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.get();
  }

  Formatter* insert(const std::string& key, std::unique_ptr<Formatter> formatter) {
    if (entries_.size() >= kCapacity) entries_.clear();
    auto& slot = entries_[key];
    slot = std::move(formatter);
    return slot.get();
  }

 private:
  std::unordered_map<std::string, std::unique_ptr<Formatter>> entries_;
};

// "<tag>\0<extra>\0<locale>": tag and extra are ours and hold no NUL, so
// two different triples never give one key.
inline std::string cache_key(std::string_view tag, std::string_view locale_text, std::string_view extra = {}) {
  std::string key;
  key.reserve(tag.size() + locale_text.size() + extra.size() + 2);
  key.append(tag);
  key += '\0';
  key.append(extra);
  key += '\0';
  key.append(locale_text);
  return key;
}

}  // namespace velto::i18n::value_format
