#pragma once
// load_compiled_artifact: the JSON text of a compile result turned into a
// verified CompiledCatalogState, or the first error of the load.

#include <memory>
#include <string_view>

#include "i18n/artifact/compile_result.h"
#include "i18n/error/i18n_error.h"
#include "i18n/runtime/catalog_state.h"

namespace velto::i18n::runtime {

// In order: read the whole document (I18N_ARTIFACT_JSON), schema version
// (I18N_ARTIFACT_VERSION), compiler version (I18N_COMPILER_VERSION), format
// registry (its own codes, then I18N_FORMAT_REVISION), artifact revision
// (I18N_ARTIFACT_REVISION), manifest locales and entries
// (I18N_LOCALE_INVALID, I18N_LOCALE_NONCANONICAL, I18N_ARTIFACT_MANIFEST,
// I18N_ARTIFACT_INTERFACE), one bundle per artifact locale
// (I18N_ARTIFACT_LOCALE, I18N_PLURAL_DATA, I18N_ARTIFACT_SOURCE,
// I18N_ARTIFACT_CONFLICT), and every entry's internal message
// (I18N_ARTIFACT_MANIFEST). The state is built whole or not at all.
I18nResult<std::shared_ptr<const CompiledCatalogState>> load_compiled_artifact(std::string_view text);

// The same state from a compile result of this process, which is neither
// read back from its text nor hashed again: its format registry is
// validated and its manifest checked as above, the revision taken as it is.
I18nResult<std::shared_ptr<const CompiledCatalogState>> load_compile_result(CompileResult result);

// Each text moved (not copied) into a buffer of its own, which the bundle of
// its locale then parses and the state keeps; `texts` keeps its keys, each
// text left empty.
SharedArtifactTexts share_artifact_texts(ArtifactTexts& texts);
ArtifactViews artifact_views(const SharedArtifactTexts& texts);

// load_compile_result in two halves, so that the first, which only reads
// the result and the shared texts taken from it, may run on another thread
// while the caller still reads both (hashes its revision, say). The second
// takes over the result the first was given (moved, never copied), its
// revision set by then.
struct LoadPreparation {
  // All but the members taken over from the result (the manifest, source
  // maps, statistics, diagnostics and revision); the index already points
  // at the result's manifest entries.
  std::shared_ptr<CompiledCatalogState> state;
};
// `done_by_compile`: the result comes straight from the compile that
// validated its registry and computed `formats_revision`, so neither is
// done (nor the registry hashed) again.
enum class RegistryCheck { needed, done_by_compile };
I18nResult<LoadPreparation> prepare_compile_result_load(const CompileResult& result,
                                                        const SharedArtifactTexts& artifacts,
                                                        RegistryCheck check = RegistryCheck::needed);
std::shared_ptr<const CompiledCatalogState> finish_compile_result_load(LoadPreparation prepared, CompileResult result);

}  // namespace velto::i18n::runtime
