#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"
#include "i18n/request/catalog_source.h"
#include "json/error.h"
#include "json/reader.h"

namespace velto::i18n {

// Policy for a message variable without a @param type declaration.
enum class MissingParamPolicy : std::uint8_t { Ignore, Warning, Error };
std::string_view json_name(MissingParamPolicy value);

// "ignore", "warning" or "error", as a string or as {"name":null}.
bool read_missing_param_policy(json::Reader& reader, MissingParamPolicy& out);

struct PackageSpec {
  std::string name;
  std::string source_locale;
  std::vector<std::string> exports;
  bool operator==(const PackageSpec&) const = default;
};

// A half-open byte range into a catalog's source.
struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

struct CatalogSpec {
  std::string path;  // a label, never opened
  std::string package;
  std::string layer;
  std::int32_t precedence = 0;
  std::string locale;
  CatalogSource source;
  MissingParamPolicy missing_param_type = MissingParamPolicy::Warning;
  // Not in the JSON form: message id to the range of its identifier, for
  // a source that does not show where its messages start (a linked
  // catalog's blank layout); elsewhere the line "id =" locates them.
  std::map<std::string, ByteRange> definition_ranges;
  bool operator==(const CatalogSpec&) const = default;
};

struct LinkUnitInput {
  std::string artifact_json;
  std::string layer;
  std::int32_t precedence = 0;
  bool operator==(const LinkUnitInput&) const = default;
};

struct CompileRequest {
  std::uint32_t schema_version = 0;
  std::vector<std::string> active_locales;
  std::map<std::string, std::vector<std::string>> fallbacks;
  std::vector<PackageSpec> packages;
  std::vector<CatalogSpec> catalogs;
  std::vector<LinkUnitInput> link_units;
  FormatRegistrySpec formats;
  bool operator==(const CompileRequest&) const = default;
};

// Reads the whole request text; only white space may follow it. Checks
// the shape only (syntax, names, types, ranges, required fields).
bool read_compile_request(std::string_view text, CompileRequest& out, json::ReadError& error);

// JSON arrays of records at the reader's position.
bool read_package_spec(json::Reader& reader, std::vector<PackageSpec>& out);
bool read_catalog_spec(json::Reader& reader, std::vector<CatalogSpec>& out);
bool read_link_unit_input(json::Reader& reader, std::vector<LinkUnitInput>& out);

// I18N_REQUEST_JSON, "invalid compile request: {error with its position}".
I18nError compile_request_json_error(const json::ReadError& error);

}  // namespace velto::i18n
