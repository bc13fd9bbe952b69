#include "i18n/locale/alias_index.h"

#include <unicode/ures.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velto::i18n::locale {

namespace {

struct BundleCloser {
  void operator()(UResourceBundle* b) const { ures_close(b); }
};
using Bundle = std::unique_ptr<UResourceBundle, BundleCloser>;

struct AliasIndex {
  bool loaded = false;
  std::unordered_set<std::string> languages;  // language rules of one subtag
  // Language rules of several subtags: the language, then every other
  // subtag (lower case) that the id must also carry for the rule to apply.
  std::unordered_map<std::string, std::vector<std::vector<std::string>>> compound;
  std::unordered_set<std::string> scripts;
  std::unordered_set<std::string> regions;
  std::unordered_set<std::string> variants;  // variants of variant rules and of "und_…" language rules
};

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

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
      parts.push_back(lowered(key.substr(start, end - start)));
      start = end + 1;
    }
    if (parts.size() == 1) {
      index.languages.insert(std::move(parts[0]));
    } else if (parts[0] == "und") {
      // "und_<variant>…" rules apply to any language carrying the variants.
      for (std::size_t i = 1; i < parts.size(); ++i) index.variants.insert(std::move(parts[i]));
    } else {
      std::string language = std::move(parts[0]);
      parts.erase(parts.begin());
      index.compound[language].push_back(std::move(parts));
    }
  });
  ok = ok && for_each_key(aliases.get(), "script", [&](std::string_view key) { index.scripts.emplace(key); });
  ok = ok && for_each_key(aliases.get(), "territory", [&](std::string_view key) { index.regions.emplace(key); });
  ok = ok && for_each_key(aliases.get(), "variant", [&](std::string_view key) { index.variants.insert(lowered(key)); });
  index.loaded = ok;
  return index;
}

// Whether the id has a script, region or variant equal to `part` (lower case).
bool carries(const LanguageId& id, const std::string& part) {
  if (lowered(id.script) == part || lowered(id.region) == part) return true;
  return std::find(id.variants.begin(), id.variants.end(), part) != id.variants.end();
}

const AliasIndex& alias_index() {
  static const AliasIndex index = load_index();  // read-only once built
  return index;
}

}  // namespace

bool may_have_alias(const LanguageId& id) {
  const AliasIndex& index = alias_index();
  if (!index.loaded) return true;  // without the index every id takes the full path
  if (index.languages.count(id.language) != 0) return true;
  if (auto it = index.compound.find(id.language); it != index.compound.end()) {
    for (const auto& rule : it->second) {
      if (std::all_of(rule.begin(), rule.end(), [&](const std::string& part) { return carries(id, part); })) {
        return true;
      }
    }
  }
  if (!id.script.empty() && index.scripts.count(id.script) != 0) return true;
  if (!id.region.empty() && index.regions.count(id.region) != 0) return true;
  for (const auto& v : id.variants) {
    if (index.variants.count(v) != 0) return true;
  }
  return false;
}

}  // namespace velto::i18n::locale
