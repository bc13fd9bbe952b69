// Requests built in code for the compiler tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "artifact_round_trip.h"
#include "i18n/compiler/catalog_cache.h"
#include "i18n/compiler/compile_driver.h"
#include "i18n/compiler/package_checks.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n::testing {

// compile_catalog_graph, then the property that every artifact text it
// wrote parses back to the authored entries it was lowered from.
inline I18nResult<CompileResult> compile_checked(CompilerCache& cache, CompileRequest r) {
  const std::vector<CatalogSpec> catalogs = r.catalogs;
  I18nResult<CompileResult> result = compile_catalog_graph(cache, std::move(r));
  if (result.ok()) expect_compiled_round_trip(catalogs, result.value());
  return result;
}

inline CatalogSpec catalog(std::string path, std::string package, std::string locale, std::string source,
                           std::string layer = "base", std::int32_t precedence = 0,
                           MissingParamPolicy policy = MissingParamPolicy::Warning) {
  CatalogSpec spec;
  spec.path = std::move(path);
  spec.package = std::move(package);
  spec.locale = std::move(locale);
  spec.source = std::move(source);
  spec.layer = std::move(layer);
  spec.precedence = precedence;
  spec.missing_param_type = policy;
  return spec;
}

inline PackageSpec package(std::string name, std::string source_locale, std::vector<std::string> exports = {}) {
  return PackageSpec{std::move(name), std::move(source_locale), std::move(exports)};
}

inline CompileRequest request(std::vector<std::string> active, std::vector<PackageSpec> packages,
                              std::vector<CatalogSpec> catalogs) {
  CompileRequest r;
  r.schema_version = 1;
  r.active_locales = std::move(active);
  r.packages = std::move(packages);
  r.catalogs = std::move(catalogs);
  return r;
}

// The error of a compile expected to fail ("" code when it succeeded).
inline I18nError compile_error(CompileRequest r) {
  CompilerCache cache;
  auto result = compile_checked(cache, std::move(r));
  return result.ok() ? I18nError{} : result.error();
}

// The graph of a request, through the cache step and the package checks.
inline I18nResult<CatalogGraph> graph_of(const CompileRequest& r) {
  CompilerCache cache;
  CompileStats stats;
  std::vector<CheckedCatalog> catalogs;
  if (auto error = check_catalogs_through_cache(cache, r.catalogs, stats, catalogs)) return std::move(*error);
  return check_packages_and_owners(r, std::move(catalogs));
}

}  // namespace velto::i18n::testing
