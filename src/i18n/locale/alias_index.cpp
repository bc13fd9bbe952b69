#include "i18n/locale/alias_index.h"

#include <unicode/ures.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/icu/icu_memory.h"
#include "i18n/locale/locale_data.h"
#include "text/ascii.h"

namespace velto::i18n::locale {

namespace {

// A subtag of at most eight ASCII characters packed into one integer, so
// that the sets below hold integers and look them up without string hashing.
// Longer texts never name an alias and pack to 0.
std::uint64_t pack(std::string_view subtag) {
  if (subtag.empty() || subtag.size() > 8) return 0;
  std::uint64_t key = 0;
  for (const char c : subtag) key = (key << 8) | static_cast<unsigned char>(ascii::to_lower(c));
  return key;
}

// Packed subtags in an open-addressing table, at most half full: every id
// canonicalized asks several of these, so a lookup is a multiply and a probe
// or two.
class SubtagSet {
 public:
  void insert(std::string_view subtag) {
    if (const auto key = pack(subtag)) keys_.push_back(key);
  }
  void seal() {
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * keys_.size()) ++bits;
    shift_ = 64 - bits;
    slots_.assign(std::size_t{1} << bits, 0);
    for (const auto key : keys_) {
      std::size_t i = slot(key);
      while (slots_[i] != 0 && slots_[i] != key) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = key;
    }
    keys_.clear();
    keys_.shrink_to_fit();
  }
  bool contains(std::string_view subtag) const { return contains_key(pack(subtag)); }
  bool contains_key(std::uint64_t key) const {
    if (key == 0 || slots_.empty()) return false;
    for (std::size_t i = slot(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return true;
      if (slots_[i] == 0) return false;
    }
  }

 private:
  std::size_t slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  std::vector<std::uint64_t> keys_;   // until seal()
  std::vector<std::uint64_t> slots_;  // 0 marks a free slot
  int shift_ = 60;
};

struct AliasIndex {
  bool loaded = false;
  SubtagSet languages;  // language rules of one subtag
  // Language rules of several subtags: the language, then every other
  // subtag (lower case) that the id must also carry for the rule to apply.
  // Sorted by the packed language.
  std::vector<std::pair<std::uint64_t, std::vector<std::string>>> compound;
  SubtagSet compound_languages;  // the languages of those rules
  SubtagSet scripts;
  SubtagSet regions;   // compared case-insensitively: region codes never clash otherwise
  SubtagSet variants;  // variants of variant rules and of "und_…" language rules
};

// Calls fn(key) for each entry of metadata/alias/<table>.
template <class Fn>
bool for_each_key(UResourceBundle* aliases, const char* table, Fn fn) {
  UErrorCode status = U_ZERO_ERROR;
  Bundle t(ures_getByKey(aliases, table, nullptr, &status));
  if (U_FAILURE(status)) return false;
  const int32_t size = ures_getSize(t.get());
  for (int32_t i = 0; i < size; ++i) {
    Bundle entry(ures_getByIndex(t.get(), i, nullptr, &status));
    if (U_FAILURE(status)) return false;
    const char* key = ures_getKey(entry.get());
    if (key != nullptr) fn(std::string_view(key));
  }
  return true;
}

AliasIndex load_index() {
  AliasIndex index;
  UErrorCode status = U_ZERO_ERROR;
  Bundle metadata(ures_openDirect(nullptr, "metadata", &status));
  if (U_FAILURE(status)) return index;
  Bundle aliases(ures_getByKey(metadata.get(), "alias", nullptr, &status));
  if (U_FAILURE(status)) return index;

  bool ok = for_each_key(aliases.get(), "language", [&](std::string_view key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
      auto end = key.find('_', start);
      if (end == std::string_view::npos) end = key.size();
      parts.push_back(ascii::to_lower(key.substr(start, end - start)));
      start = end + 1;
    }
    if (parts.size() == 1) {
      index.languages.insert(parts[0]);
    } else if (parts[0] == "und") {
      // "und_<variant>…" rules apply to any language carrying the variants.
      for (std::size_t i = 1; i < parts.size(); ++i) index.variants.insert(parts[i]);
    } else {
      const auto language = pack(parts[0]);
      index.compound_languages.insert(parts[0]);
      parts.erase(parts.begin());
      if (language != 0) index.compound.emplace_back(language, std::move(parts));
    }
  });
  ok = ok && for_each_key(aliases.get(), "script", [&](std::string_view key) { index.scripts.insert(key); });
  ok = ok && for_each_key(aliases.get(), "territory", [&](std::string_view key) { index.regions.insert(key); });
  ok = ok && for_each_key(aliases.get(), "variant", [&](std::string_view key) { index.variants.insert(key); });
  for (auto* set : {&index.languages, &index.compound_languages, &index.scripts, &index.regions, &index.variants}) {
    set->seal();
  }
  std::stable_sort(index.compound.begin(), index.compound.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  index.loaded = ok;
  return index;
}

// Whether the id has a script, region or variant equal to `part` (lower case).
bool carries(const LanguageId& id, const std::string& part) {
  if (ascii::iequals(id.script, part) || ascii::iequals(id.region, part)) return true;
  return std::find(id.variants.begin(), id.variants.end(), part) != id.variants.end();
}

const AliasIndex& alias_index() {
  // Read-only once built; not kept when memory ran out while it was read
  // (aliases would be missing for good): the next call reads it again.
  static const AliasIndex index = icu_memory::use_library(load_index);
  return index;
}

// A rule of several subtags for `language` whose other subtags the id all carries.
bool compound_rule_applies(const AliasIndex& index, std::uint64_t language, const LanguageId& id) {
  auto rule = std::lower_bound(index.compound.begin(), index.compound.end(), language,
                               [](const auto& entry, std::uint64_t key) { return entry.first < key; });
  for (; rule != index.compound.end() && rule->first == language; ++rule) {
    const auto& parts = rule->second;
    if (std::all_of(parts.begin(), parts.end(), [&](const std::string& part) { return carries(id, part); })) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool may_have_alias(const LanguageId& id) {
  const AliasIndex& index = alias_index();
  if (!index.loaded) return true;  // without the index every id takes the full path
  const auto language = pack(id.language);
  if (index.languages.contains_key(language)) return true;
  if (index.compound_languages.contains_key(language) && compound_rule_applies(index, language, id)) return true;
  if (index.scripts.contains(id.script) || index.regions.contains(id.region)) return true;
  for (const auto& v : id.variants) {
    if (index.variants.contains(v)) return true;
  }
  return false;
}

bool may_have_alias(std::string_view language, std::string_view script, std::string_view region) {
  const AliasIndex& index = alias_index();
  if (!index.loaded) return true;
  const auto key = pack(language);
  if (index.languages.contains_key(key)) return true;
  if (index.compound_languages.contains_key(key)) {
    LanguageId id;
    id.language = language;
    id.script = script;
    id.region = region;
    if (compound_rule_applies(index, key, id)) return true;
  }
  return index.scripts.contains(script) || index.regions.contains(region);
}

}  // namespace velto::i18n::locale
