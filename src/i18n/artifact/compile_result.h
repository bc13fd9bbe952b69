// The compiled artifact: what one compile produces and the runtime loads.
// Plain records; the JSON form is in artifact_json.h and manifest_json.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/artifact/shared_map.h"
#include "i18n/artifact/shared_record.h"
#include "i18n/artifact/shared_string.h"
#include "i18n/catalog/sorted_map.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n {

inline constexpr std::uint32_t kCompiledSchemaVersion = 1;
inline constexpr std::string_view kCompilerVersion = "0.1.0";

// One site that establishes a parameter: an @param line (annotated) or,
// for an undeclared parameter, its first use.
struct ParameterDeclarationMetadata {
  std::string path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::optional<std::string> description;
  bool annotated = false;
  bool operator==(const ParameterDeclarationMetadata&) const = default;
};

struct ParameterMetadata {
  std::string type_name;  // str, int, Decimal, datetime, Slot or scalar
  bool direct = false;    // used by the output's own definition
  std::vector<ParameterDeclarationMetadata> declarations;
  bool operator==(const ParameterMetadata&) const = default;
};

// Parameter name (without "$") to its metadata / type name.
using ParameterInterface = std::map<std::string, ParameterMetadata, std::less<>>;
using ParameterContract = std::map<std::string, std::string, std::less<>>;

// Who owns an output and where its source-locale definition is: the same
// in every active locale.
struct ManifestDefinition {
  SharedString owner;
  SharedString owner_source_locale;
  SharedString definition_path;
  std::uint64_t definition_start = 0;
  std::uint64_t definition_end = 0;
  std::uint64_t definition_line = 0;
  std::uint64_t definition_column = 0;
  bool operator==(const ManifestDefinition&) const = default;
};

// How one active locale resolves one output. The texts are shares: a
// compile repeats each owner, path, locale and id over many entries.
struct ManifestEntry {
  // Shared: the entries of one output in every locale hold one copy.
  SharedRecord<ManifestDefinition> definition;
  SharedString bundle_locale;
  SharedString internal_id;
  // Shared: the entries of one output in every locale, and many outputs of
  // one catalog, hold equal ones.
  SharedMap<ParameterContract> contract;
  SharedMap<ParameterInterface> interface;
  SharedString selected_layer;
  SharedString selected_path;
  bool operator==(const ManifestEntry&) const = default;
};

// Output id ("msg" or "msg.attr") to its entry; active locale to that map.
using LocaleManifest = SortedMap<ManifestEntry>;
using Manifest = std::map<std::string, LocaleManifest, std::less<>>;

// One compiled operation mapped back to the authored catalog. A compile
// makes one per operation, so the texts are shares of a few copies.
struct SourceMapEntry {
  SharedString output;
  SharedString internal_id;
  SharedString authored_path;
  std::uint64_t authored_start = 0;
  std::uint64_t authored_end = 0;
  std::uint64_t authored_line = 0;
  std::uint64_t authored_column = 0;
  SharedString generated_locale;
  std::uint64_t generated_start = 0;
  std::uint64_t generated_end = 0;
  std::uint64_t generated_line = 0;
  std::uint64_t generated_column = 0;
  SharedString kind;
  std::optional<SharedString> detail;
  bool operator==(const SourceMapEntry&) const = default;
};

struct CompileStats {
  std::uint64_t parsed_catalogs = 0;
  std::uint64_t reused_catalogs = 0;
  std::uint64_t invalidated_catalogs = 0;
  std::uint64_t evicted_catalogs = 0;
  std::uint64_t linked_outputs = 0;
  bool operator==(const CompileStats&) const = default;
};

// A finding that did not stop the compile.
struct CompilerDiagnostic {
  std::string code;
  std::string severity;
  std::string message;
  std::string path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::string message_id;
  bool operator==(const CompilerDiagnostic&) const = default;
};

// Bundle locale to its compiled Fluent text.
using ArtifactTexts = std::map<std::string, std::string, std::less<>>;
// The same texts read where they are kept, in ascending locale order.
using ArtifactViews = std::vector<std::pair<std::string_view, std::string_view>>;
ArtifactViews artifact_views(const ArtifactTexts& artifacts);

struct CompileResult {
  std::uint32_t schema_version = kCompiledSchemaVersion;
  std::string compiler_version{kCompilerVersion};
  std::string revision;
  ArtifactTexts artifacts;
  Manifest manifest;
  std::vector<SourceMapEntry> source_maps;
  CompileStats stats;
  FormatRegistrySpec formats;
  std::string formats_revision;
  std::vector<CompilerDiagnostic> diagnostics;
  bool operator==(const CompileResult&) const = default;
};

}  // namespace velto::i18n
