#include "i18n/compiler/output_assembly.h"

#include <algorithm>

namespace velto::i18n {

std::optional<I18nError> assemble_outputs(const CatalogGraph& graph, const std::vector<OutputKey>& outputs,
                                          std::vector<std::string> active_locales,
                                          const FormatRegistrySpec& registry, CompileResult& result) {
  (void)graph;
  (void)outputs;
  (void)registry;
  std::sort(active_locales.begin(), active_locales.end());
  active_locales.erase(std::unique(active_locales.begin(), active_locales.end()), active_locales.end());
  for (std::string& locale : active_locales) result.manifest.emplace(std::move(locale), LocaleManifest{});
  return std::nullopt;
}

}  // namespace velto::i18n
