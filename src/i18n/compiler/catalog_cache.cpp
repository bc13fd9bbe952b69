#include "i18n/compiler/catalog_cache.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "crypto/sha256.h"
#include "json/quoted_form.h"

namespace velto::i18n {
namespace {

bool before_in_cache_order(const CatalogSpec& a, const CatalogSpec& b) {
  if (a.package != b.package) return a.package < b.package;
  if (a.locale != b.locale) return a.locale < b.locale;
  if (a.precedence != b.precedence) return a.precedence < b.precedence;
  if (a.layer != b.layer) return a.layer < b.layer;
  return a.path < b.path;
}

std::optional<I18nError> nul_in(const CatalogSpec& spec) {
  const char* field = spec.package.find('\0') != std::string::npos ? "package"
                      : spec.layer.find('\0') != std::string::npos ? "layer"
                      : spec.path.find('\0') != std::string::npos  ? "path"
                                                                   : nullptr;
  if (field == nullptr) return std::nullopt;
  return I18nError::make("I18N_CATALOG_NAME",
                         "catalog " + json::quoted_form(spec.path) + " has a NUL byte in its " + field);
}

}  // namespace

std::optional<I18nError> check_catalog_identities(const std::vector<CatalogSpec>& specs) {
  std::unordered_map<std::string, const CatalogSpec*> first;
  first.reserve(specs.size());
  for (const CatalogSpec& spec : specs) {
    if (auto error = nul_in(spec)) return error;
    const auto [at, inserted] = first.emplace(catalog_cache_key(spec), &spec);
    if (!inserted && at->second->source != spec.source) {
      return I18nError::make("I18N_DUPLICATE_CATALOG", "catalog " + json::quoted_form(spec.path) +
                                                           " is given twice with different sources");
    }
  }
  return std::nullopt;
}

std::optional<I18nError> check_catalogs_through_cache(CompilerCache& cache, std::vector<CatalogSpec> specs,
                                                      CompileStats& stats, std::vector<CheckedCatalog>& out) {
  std::set<std::string, std::less<>> wanted;
  for (const CatalogSpec& spec : specs) wanted.insert(catalog_cache_key(spec));
  for (auto it = cache.begin(); it != cache.end();) {
    if (wanted.contains(it->first)) {
      ++it;
    } else {
      it = cache.erase(it);
      ++stats.evicted_catalogs;
    }
  }

  std::stable_sort(specs.begin(), specs.end(), before_in_cache_order);
  out.reserve(out.size() + specs.size());
  for (CatalogSpec& spec : specs) {
    std::string key = catalog_cache_key(spec);
    auto found = cache.find(key);
    CachedCatalog parsed;
    bool fresh = false;
    // The check computes the digest of what it parses; ours is needed only
    // to compare with an entry.
    if (found != cache.end() && found->second && found->second->digest == crypto::sha256_hex(spec.source)) {
      parsed = found->second;
      ++stats.reused_catalogs;
    } else {
      if (found != cache.end()) ++stats.invalidated_catalogs;
      // The parse takes the request's string as its buffer: no copy.
      I18nResult<ParsedCatalog> checked =
          check_catalog_source(spec.path, fluent::new_shared_source(spec.source.take()));
      if (!checked) return std::move(checked.error());
      parsed = std::make_shared<const ParsedCatalog>(std::move(checked.value()));
      fresh = true;
      ++stats.parsed_catalogs;
      if (found != cache.end()) {
        found->second = parsed;
      } else {
        cache.emplace(std::move(key), parsed);
      }
    }
    // One copy serves the compile and the cache: a fresh parse read this
    // very text, a reused one the same (equal digests), but a parse read back
    // from saved state holds no text.
    if (fresh || parsed->source.size() == spec.source.size()) spec.source.share(parsed->source);
    CheckedCatalog& checked = out.emplace_back();
    static_cast<CatalogSpec&>(checked) = std::move(spec);
    checked.parsed = std::move(parsed);
  }
  return std::nullopt;
}

}  // namespace velto::i18n
