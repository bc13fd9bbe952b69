/*
 * Turns catalogs and their cached parses into the link unit's JSON and its revision. Each source
 * is swapped for a layout of equal byte length, and the parse is shared with the cache. The
 * package and catalog arrays are serialized once into strings, which are then pasted into both the
 * hash input and the document. The overloads that take whole structures run that serializing step
 * first and pass its error on. Arrays keep the order they are given, so a different catalog order
 * gives a different revision.
 */
#include "i18n/artifact/link_unit.h"

#include <algorithm>

#include "crypto/sha256.h"
#include "i18n/artifact/parsed_catalog_json.h"
#include "json/quoted_form.h"

namespace velto::i18n {
namespace {

// One fixed character for each multi-byte UTF-8 length. A layout built from these is itself valid
// UTF-8, and its character boundaries fall at the same offsets as in a valid source.
constexpr std::string_view kTwoByte = "\xC3\xA9";           // U+00E9
constexpr std::string_view kThreeByte = "\xE2\x82\xAC";     // U+20AC
constexpr std::string_view kFourByte = "\xF0\x90\x80\x80";  // U+10000

// Judges by the lead byte alone; the bytes after it are not checked. 0xE2 gives 3, while a stray
// continuation byte such as 0x82 gives 1 and so becomes one space in a layout.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  return 1;  // not a lead byte: only in text that is not UTF-8
}

// Levels open around a catalog record: the document object and its
// `catalogs` array (the revision input has its two arrays at the same depth).
constexpr int kCatalogRecordBase = 2;

}  // namespace

// Writes in place into a buffer already as long as the source, so each step must write exactly as
// many bytes as it reads. The source bytes 61 C3 A9 0A become 20 C3 A9 0A: the letter turns into a
// space, the two-byte character and the line feed keep their offsets.
std::string build_diagnostic_layout(std::string_view source) {
  std::string layout;
  layout.resize(source.size());
  char* out = layout.data();
  std::size_t i = 0;
  while (i < source.size()) {
    const auto lead = static_cast<unsigned char>(source[i]);
    std::size_t n = sequence_length(lead);
    // A sequence cut off by the end of the text is taken byte by byte, which keeps the copy below
    // inside the buffer. With E2 as the last byte, n drops from 3 to 1 and a space is written.
    if (n > source.size() - i) n = 1;
    std::string_view replacement;
    if (n == 1) {
      out[i] = lead == '\n' || lead == '\r' ? static_cast<char>(lead) : ' ';
      ++i;
      continue;
    }
    replacement = n == 2 ? kTwoByte : n == 3 ? kThreeByte : kFourByte;
    std::copy(replacement.begin(), replacement.end(), out + i);
    i += n;
  }
  return layout;
}

// Accepts exactly the alphabet that build_diagnostic_layout writes, so a tab or a letter fails.
// Empty text passes, as the layout of an empty source.
bool is_diagnostic_layout(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    std::size_t n = 0;
    // The three pieces begin with different bytes, so at most one can match; n left at 0 means
    // that none did.
    for (const std::string_view piece : {kTwoByte, kThreeByte, kFourByte}) {
      if (rest.starts_with(piece)) n = piece.size();
    }
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Computes each key once up front instead of in every comparison.
void sort_by_cache_key(std::vector<CatalogSpec>& catalogs) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(catalogs.size());
  for (std::size_t i = 0; i < catalogs.size(); ++i) keys.emplace_back(catalog_cache_key(catalogs[i]), i);
  // std::string compares as unsigned bytes; the index keeps the sort stable.
  std::sort(keys.begin(), keys.end());
  std::vector<CatalogSpec> sorted;
  sorted.reserve(catalogs.size());
  // Each index occurs once in the keys, so no spec is moved from twice.
  for (const auto& entry : keys) sorted.push_back(std::move(catalogs[entry.second]));
  catalogs = std::move(sorted);
}

I18nResult<std::vector<LinkCatalog>> collect_link_catalogs(const std::vector<CatalogSpec>& catalogs,
                                                           const CompilerCache& cache) {
  std::vector<LinkCatalog> out;
  out.reserve(catalogs.size());
  for (const CatalogSpec& spec : catalogs) {
    const auto found = cache.find(catalog_cache_key(spec));
    // An entry that holds a null pointer counts as missing, so a LinkCatalog made here has a
    // parse.
    if (found == cache.end() || !found->second) {
      return I18nError::make(I18nErrorCode::LinkUnitCache,
                             "checked catalog " + json::quoted_excerpt(spec.path) + " was not retained");
    }
    // Two specs may share a key; the entry then holds only one of their
    // parses, and carrying it for both would lose the other's messages.
    if (!is_parse_of(*found->second, spec.source)) {
      return I18nError::make(I18nErrorCode::LinkUnitCache, "checked catalog " + json::quoted_excerpt(spec.path) +
                                                               " was retained from another source");
    }
    LinkCatalog& catalog = out.emplace_back();
    catalog.path = spec.path;
    catalog.package = spec.package;
    catalog.locale = spec.locale;
    // The digest is written twice, here and inside the parse; verify_link_catalog compares the two
    // when the unit is read back.
    catalog.source_digest = found->second->digest;
    catalog.diagnostic_layout = build_diagnostic_layout(spec.source);
    catalog.missing_param_type = spec.missing_param_type;
    catalog.parsed = found->second;
  }
  return out;
}

void write_package_spec(json::Writer& out, const PackageSpec& package) {
  out.begin_object();
  out.plain_key("name");
  out.string(package.name);
  out.plain_key("source_locale");
  out.string(package.source_locale);
  out.plain_key("exports");
  out.begin_array();
  for (const std::string& id : package.exports) out.string(id);
  out.end_array();
  out.end_object();
}

namespace {

// The record, returning the deepest level it reached.
int write_catalog_record(NestingWriter& out, const LinkCatalog& catalog) {
  // Both writers feed the same output. Plain values go through w, but the braces and the parse go
  // through the nesting writer, because only that one keeps the depth that is returned.
  json::Writer& w = out.out();
  out.begin_object();
  w.plain_key("path");
  w.string(catalog.path);
  w.plain_key("package");
  w.string(catalog.package);
  w.plain_key("locale");
  w.string(catalog.locale);
  w.plain_key("source_digest");
  w.string(catalog.source_digest);
  w.plain_key("diagnostic_layout");
  w.string(catalog.diagnostic_layout);
  w.plain_key("missing_param_type");
  w.plain_string(json_name(catalog.missing_param_type));
  w.plain_key("parsed");
  write_parsed_catalog(out, *catalog.parsed);
  out.end_object();
  return out.deepest();
}

}  // namespace

void write_link_catalog(json::Writer& out, const LinkCatalog& catalog) {
  // The record stands alone here, so counting starts at 0. The depth is dropped and no limit is
  // applied.
  NestingWriter nesting(out, 0);
  write_catalog_record(nesting, catalog);
}

I18nResult<LinkUnitRecords> write_link_unit_records(const std::vector<PackageSpec>& packages,
                                                    const std::vector<LinkCatalog>& catalogs) {
  LinkUnitRecords records;
  json::Writer package_writer;
  package_writer.begin_array();
  for (const PackageSpec& package : packages) write_package_spec(package_writer, package);
  package_writer.end_array();
  records.packages = package_writer.take();

  json::Writer catalog_writer(catalogs.size() * 1024 + 16);
  catalog_writer.begin_array();
  for (const LinkCatalog& catalog : catalogs) {
    // A new counter for each catalog, starting at the 2 levels already open, which leaves a record
    // 125 of the 127.
    NestingWriter nesting(catalog_writer, kCatalogRecordBase);
    // The depth is known only after the record is written. On failure the half-built array is
    // discarded with its writer.
    if (write_catalog_record(nesting, catalog) > kLinkUnitMaxNesting) {
      return link_unit_json_error("catalog " + json::quoted_excerpt(catalog.path) + " nests deeper than the " +
                                  std::to_string(kLinkUnitMaxNesting) + " levels a link unit can be read back with");
    }
  }
  catalog_writer.end_array();
  records.catalogs = catalog_writer.take();
  return records;
}

std::string link_unit_revision_input(const LinkUnitRecords& records) {
  std::string input;
  // The 12 covers what surrounds the records: two brackets, two commas and the quoted version, 7
  // bytes for "0.1.0", make 11.
  input.reserve(records.packages.size() + records.catalogs.size() + 12);
  input += '[';
  // The version is part of the hash, so another compiler version gives another revision for the
  // same contents. The schema version is not part of it.
  json::append_json_string(input, kCompilerVersion);
  input += ',';
  input += records.packages;
  input += ',';
  input += records.catalogs;
  input += ']';
  return input;
}

// The revision is written as passed in and not compared with the records. A caller has to derive
// it from these same records, or verified_link_unit rejects the document.
std::string write_link_unit(const LinkUnitRecords& records, std::uint32_t schema_version,
                            std::string_view compiler_version, std::string_view revision) {
  json::Writer out(records.packages.size() + records.catalogs.size() + 160);
  out.begin_object();
  out.plain_key("schema_version");
  out.u64(schema_version);
  out.plain_key("compiler_version");
  out.string(compiler_version);
  out.plain_key("revision");
  out.string(revision);
  out.plain_key("packages");
  out.raw(records.packages);
  out.plain_key("catalogs");
  out.raw(records.catalogs);
  out.end_object();
  return out.take();
}

I18nResult<std::string> link_unit_revision_input(const std::vector<PackageSpec>& packages,
                                                 const std::vector<LinkCatalog>& catalogs) {
  I18nResult<LinkUnitRecords> records = write_link_unit_records(packages, catalogs);
  if (!records) return std::move(records.error());
  return link_unit_revision_input(records.value());
}

I18nResult<std::string> link_unit_revision(const std::vector<PackageSpec>& packages,
                                           const std::vector<LinkCatalog>& catalogs) {
  I18nResult<std::string> input = link_unit_revision_input(packages, catalogs);
  if (!input) return input;
  return crypto::sha256_hex(input.value());
}

I18nResult<std::string> write_link_unit(const LinkUnit& unit) {
  I18nResult<LinkUnitRecords> records = write_link_unit_records(unit.packages, unit.catalogs);
  if (!records) return std::move(records.error());
  // Uses the revision stored in the unit; changing packages or catalogs after it was set leaves it
  // stale.
  return write_link_unit(records.value(), unit.schema_version, unit.compiler_version, unit.revision);
}

I18nError link_unit_json_error(std::string message) {
  return I18nError::make(I18nErrorCode::LinkUnitJson, std::move(message));
}

}  // namespace velto::i18n
