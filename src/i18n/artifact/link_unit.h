// The link unit: a package's checked parses, package declarations and a
// semantic revision, written by compile_link_unit and linked into later
// compiles. Sources are not carried; each is replaced by its diagnostic
// layout, which keeps byte offsets, lines and columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/catalog/catalog_check.h"
#include "i18n/catalog/checked_catalog.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"
#include "json/writer.h"

namespace velto::i18n {

inline constexpr std::uint32_t kLinkUnitSchemaVersion = 1;

// A link unit nests at most this deep, the JSON reader's limit.
inline constexpr int kLinkUnitMaxNesting = 127;

struct LinkCatalog {
  std::string path;
  std::string package;
  std::string locale;
  std::string source_digest;
  std::string diagnostic_layout;
  MissingParamPolicy missing_param_type = MissingParamPolicy::Warning;
  std::shared_ptr<const ParsedCatalog> parsed;  // never null once built or read
};

struct LinkUnit {
  std::uint32_t schema_version = kLinkUnitSchemaVersion;
  std::string compiler_version;
  std::string revision;
  std::vector<PackageSpec> packages;
  std::vector<LinkCatalog> catalogs;
};

// Same byte length and line breaks as the source: LF and CR stay, other
// ASCII becomes a space, longer characters é, € or U+10000 by their length.
std::string build_diagnostic_layout(std::string_view source);

// True when every character of `text` is one a layout is made of.
bool is_diagnostic_layout(std::string_view text);

// Stable sort by catalog_cache_key, byte-wise.
void sort_by_cache_key(std::vector<CatalogSpec>& catalogs);

// One LinkCatalog per catalog entry, in order, its parse shared with the cache.
// I18N_LINK_UNIT_CACHE when a key has no entry, or when the entry was
// checked from another source than the entry's (two entries sharing a key).
I18nResult<std::vector<LinkCatalog>> collect_link_catalogs(const std::vector<CatalogSpec>& catalogs,
                                                           const CompilerCache& cache);

void write_package_spec(json::Writer& out, const PackageSpec& package);
void write_link_catalog(json::Writer& out, const LinkCatalog& catalog);

// The `packages` and `catalogs` arrays, written once for both the revision
// input and the document, so the bytes hashed are the bytes written.
// I18N_LINK_UNIT_JSON when a catalog nests deeper than a reader could load.
struct LinkUnitRecords {
  std::string packages;
  std::string catalogs;
};
I18nResult<LinkUnitRecords> write_link_unit_records(const std::vector<PackageSpec>& packages,
                                                    const std::vector<LinkCatalog>& catalogs);
std::string link_unit_revision_input(const LinkUnitRecords& records);
std::string write_link_unit(const LinkUnitRecords& records, std::uint32_t schema_version,
                            std::string_view compiler_version, std::string_view revision);

// The revision input ["0.1.0",[packages],[catalogs]] and its digest.
// I18N_LINK_UNIT_JSON when a catalog nests deeper than a reader could load.
I18nResult<std::string> link_unit_revision_input(const std::vector<PackageSpec>& packages,
                                                 const std::vector<LinkCatalog>& catalogs);
I18nResult<std::string> link_unit_revision(const std::vector<PackageSpec>& packages,
                                           const std::vector<LinkCatalog>& catalogs);

// The document, five members in order. I18N_LINK_UNIT_JSON when it would
// nest deeper than kLinkUnitMaxNesting.
I18nResult<std::string> write_link_unit(const LinkUnit& unit);

// I18N_LINK_UNIT_JSON with a writer's error text.
I18nError link_unit_json_error(std::string message);

}  // namespace velto::i18n
