#include "i18n/compiler/catalog_cache.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "i18n/catalog/catalog_check.h"
#include "json/quoted_form.h"
#include "platform/worker_thread.h"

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
  return I18nError::make(I18nErrorCode::CatalogName,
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
      return I18nError::make(I18nErrorCode::DuplicateCatalog,
                             "catalog " + json::quoted_form(spec.path) + " is given twice with different sources");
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

  // Which specs reuse an entry and which are checked, decided in order: a
  // key met again holds the same source (check_catalog_identities), so it
  // reuses what its first spec left in the cache. The checks share nothing,
  // so they run side by side; their outcomes are then taken in order, so
  // the first failure in that order is the one reported and the cache
  // changes stop there.
  struct Step {
    std::string key;
    CompilerCache::iterator found;
    bool check = false;
  };
  std::vector<Step> steps(specs.size());
  std::set<std::string_view> met;
  std::vector<std::size_t> checked_specs;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    Step& step = steps[i];
    step.key = catalog_cache_key(specs[i]);
    step.found = cache.find(step.key);
    // The check computes the digest of what it parses; an entry is compared
    // without one.
    step.check = met.insert(step.key).second && !(step.found != cache.end() && step.found->second &&
                                                  is_parse_of(*step.found->second, specs[i].source));
    if (step.check) checked_specs.push_back(i);
  }
  std::vector<platform::AsyncValue<I18nResult<ParsedCatalog>>> checks(specs.size());
  const auto check = [](std::string path, fluent::SourceSpanText source) {
    return check_catalog_source(path, std::move(source));
  };
  // No more threads than cores to spare; the last check runs on this one.
  std::size_t threads = std::min<std::size_t>(7, std::max(1u, std::thread::hardware_concurrency()) - 1);
  for (std::size_t n = 0; n < checked_specs.size(); ++n) {
    CatalogSpec& spec = specs[checked_specs[n]];
    // The parse takes the request's string as its buffer: no copy.
    fluent::SourceSpanText source = fluent::new_shared_source(spec.source.take());
    auto& slot = checks[checked_specs[n]];
    if (n + 1 < checked_specs.size() && threads > 0) {
      if (slot.start([&check, path = spec.path, source] { return check(path, source); })) {
        --threads;
        continue;
      }
      threads = 0;  // no thread to be had: the rest are checked here
    }
    slot.run_here([&] { return check(spec.path, std::move(source)); });
  }

  for (std::size_t i = 0; i < specs.size(); ++i) {
    CatalogSpec& spec = specs[i];
    Step& step = steps[i];
    CachedCatalog parsed;
    const bool fresh = step.check;
    if (!fresh) {
      parsed = cache.find(step.key)->second;
      ++stats.reused_catalogs;
    } else {
      if (step.found != cache.end()) ++stats.invalidated_catalogs;
      I18nResult<ParsedCatalog> checked = checks[i].get();
      if (!checked) return std::move(checked.error());
      parsed = std::make_shared<const ParsedCatalog>(std::move(checked.value()));
      ++stats.parsed_catalogs;
      if (step.found != cache.end()) {
        step.found->second = parsed;
      } else {
        cache.emplace(std::move(step.key), parsed);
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
