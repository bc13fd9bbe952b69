#pragma once

#include <string>

#include "i18n/registry/format_registry.h"
#include "json/reader.h"
#include "json/writer.h"

namespace velto::i18n {

// Reads a registry (object or array form) at the reader's position; the
// reader is left after it. On failure the reader holds the error.
bool read_format_registry(json::Reader& reader, FormatRegistrySpec& out);

// Appends the registry's compact JSON: the nine kinds in member order,
// profiles in name order, every field written (absent ones as null).
void write_format_registry(json::Writer& out, const FormatRegistrySpec& registry);
std::string write_format_registry_json(const FormatRegistrySpec& registry);

// One member, "affix" or "notation", with the value's JSON name.
void serialize_affix_field(json::Writer& out, PercentAffix value);
void serialize_notation_field(json::Writer& out, NumberNotation value);

}  // namespace velto::i18n
