/*
 * Turns a compile request into a result through a fixed chain of steps, each handing its output to
 * the next and ending the compile at the first error. Linked catalogs are loaded and locales
 * checked before the cache is used, so a request refused there never reaches it. The checked
 * catalogs become a graph, the graph yields diagnostics and output keys, and the assembly fills
 * the result. The request is emptied piece by piece on the way, so a member may be read only
 * before the step that moves it out.
 */
#include "i18n/compiler/compile_driver.h"

#include <optional>
#include <unordered_set>

#include "i18n/artifact/artifact_revision.h"
#include "i18n/artifact/link_unit_reader.h"
#include "i18n/compiler/catalog_cache.h"
#include "i18n/compiler/missing_param_types.h"
#include "i18n/compiler/output_assembly.h"
#include "i18n/compiler/owner_sources.h"
#include "i18n/compiler/package_checks.h"
#include "i18n/compiler/public_outputs.h"
#include "i18n/locale/check_canonical.h"
#include "i18n/registry/registry_validation.h"
#include "json/quoted_form.h"

namespace velto::i18n {
namespace {

using DeclaredLocales = std::unordered_set<std::string_view>;

// Steps 4 to 7: every locale canonical, active ones once, fallbacks only
// between declared locales and without repeats in one chain.
std::optional<I18nError> check_request_locales(const CompileRequest& request,
                                               const std::vector<CheckedCatalog>& linked) {
  // Holds views, not copies, so the request and the linked catalogs must stay unchanged until the
  // fallback loop is done.
  DeclaredLocales declared;
  for (const std::string& locale : request.active_locales) {
    if (auto error = locale::check_canonical_locale(locale, "active_locales")) return error;
    // Only active locales are in the set so far, so a failed insert is a true duplicate. Packages
    // and catalogs may share a locale, so their inserts go unchecked.
    if (!declared.insert(locale).second) {
      return I18nError::make(I18nErrorCode::ActiveLocaleDuplicate,
                             "active locale " + locale + " is declared more than once");
    }
  }
  for (const PackageSpec& package : request.packages) {
    if (auto error = locale::check_canonical_locale(package.source_locale,
                                                    "package " + json::shown_name(package.name) + " source_locale")) {
      return error;
    }
    declared.insert(package.source_locale);
  }
  for (const CatalogSpec& catalog : request.catalogs) {
    if (auto error =
            locale::check_canonical_locale(catalog.locale, "catalog " + json::shown_name(catalog.path) + " locale")) {
      return error;
    }
    declared.insert(catalog.locale);
  }
  for (const CheckedCatalog& catalog : linked) {
    if (auto error =
            locale::check_canonical_locale(catalog.locale, "catalog " + json::shown_name(catalog.path) + " locale")) {
      return error;
    }
    declared.insert(catalog.locale);
  }
  const auto undeclared = [](const std::string& locale) {
    return I18nError::make(I18nErrorCode::FallbackUnknownLocale, "fallback graph names undeclared locale " + locale);
  };
  // Cleared for each key: "de" -> [en, fr] beside "fr" -> [en] passes, while "de" -> [en, fr, en]
  // fails at the second en. The key itself is not put in, so a locale that lists itself is left to
  // check_fallback_cycles.
  std::unordered_set<std::string_view> in_chain;
  for (const auto& [locale, chain] : request.fallbacks) {
    if (auto error = locale::check_canonical_locale(locale, "fallback locale")) return error;
    if (!declared.contains(locale)) return undeclared(locale);
    const std::string context = "fallbacks[" + locale + "]";
    in_chain.clear();
    for (const std::string& target : chain) {
      if (auto error = locale::check_canonical_locale(target, context)) return error;
      if (!declared.contains(target)) return undeclared(target);
      if (!in_chain.insert(target).second) {
        return I18nError::make(I18nErrorCode::FallbackDuplicate, "fallback " + target + " is repeated for " + locale);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

I18nResult<CompileResult> compile_catalog_graph(CompilerCache& cache, CompileRequest request) {
  I18nResult<CompileResult> result = compile_catalog_content(cache, std::move(request));
  // Hashed last, over the finished content; a failed compile skips this and its error passes
  // through.
  if (result) result.value().revision = artifact_revision(result.value());
  return result;
}

I18nResult<CompileResult> compile_catalog_content(CompilerCache& cache, CompileRequest request,
                                                  RevisionHasher* revision) {
  if (request.schema_version != 1) {
    return I18nError::make(I18nErrorCode::SchemaVersion,
                           "expected schema_version 1, got " + std::to_string(request.schema_version));
  }
  if (request.active_locales.empty()) {
    return I18nError::make(I18nErrorCode::NoActiveLocales, "active_locales must not be empty");
  }
  // Linked catalogs lead the catalog list; their packages follow the request's.
  I18nResult<std::vector<CheckedCatalog>> linked = load_link_units(request);
  if (!linked) return std::move(linked.error());
  if (auto error = check_request_locales(request, linked.value())) return std::move(*error);

  // Validates a clone, because the request's own formats are moved into the result at the end.
  I18nResult<ValidatedRegistry> registry = validate_format_registry(request.formats.clone());
  if (!registry) return std::move(registry.error());

  CompileResult result;
  // Declared after the result and so destroyed before it: on an early return the hashing stops
  // while the texts it reads still exist.
  RevisionHasher::StopGuard stop_on_failure(revision);
  if (auto error = check_catalog_identities(request.catalogs)) return std::move(*error);
  // The linked catalogs go in first and the cache step adds to the same list. The identity check
  // has to come before that step, which takes request.catalogs away.
  std::vector<CheckedCatalog> catalogs = std::move(linked.value());
  if (auto error = check_catalogs_through_cache(cache, std::move(request.catalogs), result.stats, catalogs)) {
    return std::move(*error);
  }

  I18nResult<CatalogGraph> graph = check_packages_and_owners(request, std::move(catalogs));
  if (!graph) return std::move(graph.error());

  I18nResult<std::vector<CompilerDiagnostic>> diagnostics = report_missing_param_types(graph.value());
  if (!diagnostics) return std::move(diagnostics.error());
  result.diagnostics = std::move(diagnostics.value());

  // Also fills the graph's output_sources, so it has to run before the assembly looks outputs up.
  std::vector<OutputKey> outputs = index_public_outputs(graph.value());
  if (auto error = assemble_outputs(graph.value(), std::move(outputs), std::move(request.active_locales),
                                    registry.value().registry, result, revision)) {
    return std::move(*error);
  }

  result.formats = std::move(request.formats);
  result.formats_revision = std::move(registry.value().revision);
  // Wrapped before the guard is released, so a throw while moving the result still stops the
  // hashing.
  I18nResult<CompileResult> done(std::move(result));
  stop_on_failure.release();
  return done;
}

}  // namespace velto::i18n
