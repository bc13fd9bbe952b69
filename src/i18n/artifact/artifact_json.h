// The compiled artifact document as compact JSON and its readers (its
// revision: artifact_revision.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/error/i18n_error.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/writer.h"

namespace velto::i18n {

// The ten members of a compile-result document, read where they are kept:
// a CompileResult, or a loaded catalog that keeps them without the text.
struct CompileResultParts {
  std::uint32_t schema_version;
  std::string_view compiler_version;
  std::string_view revision;
  ArtifactViews artifacts;
  const Manifest& manifest;
  const std::vector<SourceMapEntry>& source_maps;
  const CompileStats& stats;
  const FormatRegistrySpec& formats;
  std::string_view formats_revision;
  const std::vector<CompilerDiagnostic>& diagnostics;
};
CompileResultParts parts_of(const CompileResult& result);

// The ten members in field order. Writing into memory cannot fail.
std::string write_compile_result(const CompileResult& result);
std::string write_compile_result(const CompileResultParts& parts);
void write_compile_result(json::Writer& out, const CompileResult& result);
void write_compile_result(json::Writer& out, const CompileResultParts& parts);

void write_artifacts(json::Writer& out, const ArtifactViews& artifacts);
void write_source_maps(json::Writer& out, const std::vector<SourceMapEntry>& entries);
void write_diagnostics(json::Writer& out, const std::vector<CompilerDiagnostic>& diagnostics);
void write_compile_stats(json::Writer& out, const CompileStats& stats);

// Reads the whole document; only white space may follow it. Unknown
// members are skipped (and so not covered by the revision).
bool read_compile_result(std::string_view text, CompileResult& out, json::ReadError& error);

bool read_compile_stats(json::Reader& reader, CompileStats& out);
// The `diagnostics` array.
bool read_compiler_diagnostic(json::Reader& reader, std::vector<CompilerDiagnostic>& out);
// The `source_maps` array.
bool read_source_map_entries(json::Reader& reader, std::vector<SourceMapEntry>& out);
bool read_artifacts(json::Reader& reader, ArtifactTexts& out);

// I18N_INTERNAL_JSON with the JSON error's text (and its position), no
// location.
I18nError internal_json_error(const json::ReadError& error);

}  // namespace velto::i18n
