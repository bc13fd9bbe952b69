// The manifest member of the compiled artifact as compact JSON: maps in key
// order, records in field order. Readers take a record as an object (any
// order, unknown keys skipped, repeated keys refused) or as an array of
// exactly its fields; a key repeated inside a map keeps its later value.
#pragma once

#include "i18n/artifact/compile_result.h"
#include "json/reader.h"
#include "json/writer.h"

namespace velto::i18n {

void write_manifest(json::Writer& out, const Manifest& manifest);
// One locale's member: output id to its entry.
void write_locale_manifest(json::Writer& out, const LocaleManifest& outputs);
void write_manifest_entry(json::Writer& out, const ManifestEntry& entry);

// The whole `manifest` object: active locale to its outputs.
bool read_manifest(json::Reader& reader, Manifest& out);
// One locale's member: output id to its entry.
bool read_manifest_entry(json::Reader& reader, LocaleManifest& out);
// An `interface` object: parameter name to its metadata.
bool read_parameter_metadata(json::Reader& reader, ParameterInterface& out);
// A `declarations` array.
bool read_parameter_declaration_metadata(json::Reader& reader, std::vector<ParameterDeclarationMetadata>& out);

}  // namespace velto::i18n
