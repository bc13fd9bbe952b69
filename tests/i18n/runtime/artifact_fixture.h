// Compiled-artifact documents written by hand for the runtime tests: a
// CompileResult record filled in place, its revisions computed, then written.
#pragma once

#include <map>
#include <string>

#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/artifact_revision.h"
#include "i18n/registry/registry_validation.h"
#include "i18n/runtime/artifact_loader.h"

namespace velto::i18n::runtime::testing {

class ArtifactBuilder {
 public:
  ArtifactBuilder() { doc_.formats.number["plain"] = NumberProfile{}; }

  ArtifactBuilder& artifact(const std::string& locale, const std::string& text) {
    doc_.artifacts[locale] = text;
    return *this;
  }

  // An output of `locale` served by `internal_id` in `bundle_locale`, with
  // its parameters (name to source type) as contract and interface alike.
  ManifestEntry& output(const std::string& locale, const std::string& id, const std::string& bundle_locale,
                        const std::string& internal_id, const std::map<std::string, std::string>& params = {}) {
    ManifestEntry& entry = doc_.manifest[locale][id];
    entry.definition = ManifestDefinition{"app", "en", "app/en.ftl", 0, 5, 1, 1};
    entry.bundle_locale = bundle_locale;
    entry.internal_id = internal_id;
    for (const auto& [name, type] : params) {
      entry.contract[name] = type;
      entry.interface[name].type_name = type;
    }
    entry.selected_layer = "base";
    entry.selected_path = "app/" + bundle_locale + ".ftl";
    return entry;
  }

  CompileResult& doc() { return doc_; }

  // The document with both revisions made to match its contents.
  std::string json() {
    auto validated = validate_format_registry(doc_.formats.clone());
    if (validated) doc_.formats_revision = validated.value().revision;
    doc_.revision = artifact_revision(doc_);
    return write_compile_result(doc_);
  }

  std::shared_ptr<const CompiledCatalogState> load() {
    auto loaded = load_compiled_artifact(json());
    if (!loaded) throw std::runtime_error(loaded.error().code + ": " + loaded.error().message);
    return loaded.value();
  }

 private:
  CompileResult doc_;
};

}  // namespace velto::i18n::runtime::testing
