#pragma once
// CompiledCatalogState: the verified, ready-to-run form of a compiled
// catalog, with every member of its document. The loader builds it whole;
// afterwards it is only read, so any number of threads may resolve
// messages in it, or write its document, at once without a lock.

#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fluent/bundle.h"
#include "fluent/source_span.h"
#include "i18n/artifact/compile_result.h"
#include "i18n/registry/format_registry.h"
#include "i18n/runtime/output_index.h"

namespace velto::i18n::runtime {

// Bundle locale to its compiled Fluent text, in the buffer that the
// locale's bundle parsed: the text is held once.
using SharedArtifactTexts = std::map<std::string, fluent::SourceSpanText, std::less<>>;

// The index points into the state's own maps, so a state is never copied.
struct CompiledCatalogState {
  CompiledCatalogState() = default;
  CompiledCatalogState(const CompiledCatalogState&) = delete;
  CompiledCatalogState& operator=(const CompiledCatalogState&) = delete;

  std::string revision;
  std::string formats_revision;
  FormatRegistrySpec formats;
  Manifest manifest;
  SharedArtifactTexts artifacts;
  // The rest of the compile-result document, kept so that its text is
  // written when asked for (write_catalog_document) rather than held.
  std::vector<SourceMapEntry> source_maps;
  CompileStats stats;
  std::vector<CompilerDiagnostic> diagnostics;
  // One bundle per artifact locale, isolation off, the message functions in.
  std::map<std::string, fluent::FluentBundle, std::less<>> bundles;
  // Every Slot-marker-sized window that starts with the marker prefix in
  // the artifact texts joined by "\n" (in key order): a new marker collides
  // with the compiled text exactly when it is one of these.
  std::unordered_set<std::string> marker_windows;
  // Manifest locale and output id to its entry, bundle and message: the
  // lookup of every call.
  OutputIndex outputs;
};

}  // namespace velto::i18n::runtime
