/*
 * Parses the JSON text of a compile request into a CompileRequest. Each record has a field table
 * and a switch: read_record hands the callback a member's index in the table, and the case of that
 * number reads the value. read_request passes the nested lists on to the list readers, which call
 * a record reader per element. Failures come back as false through these levels, and the entry
 * point then takes the details from the shared Reader.
 */
#include "i18n/request/compile_request.h"

#include "i18n/registry/registry_json.h"
#include "json/records.h"

namespace velto::i18n {
namespace {

using json::Field;
using json::read_list;
using json::read_record;
using json::Reader;

// Indexed by the numeric value of MissingParamPolicy, so the order must be that of the enum:
// Warning is 1 and gives "warning".
constexpr std::string_view kPolicyNames[] = {"ignore", "warning", "error"};

// A position here is the case number in read_request: "packages" is entry 3 and is read by case 3.
// Inserting or moving an entry means renumbering the switch, where default handles the last entry.
// True marks a required member.
constexpr Field kRequestFields[] = {{"schema_version", true}, {"active_locales", true}, {"fallbacks", false},
                                    {"packages", true},       {"catalogs", true},       {"link_units", false},
                                    {"formats", false}};
constexpr Field kPackageFields[] = {{"name", true}, {"source_locale", true}, {"exports", false}};
constexpr Field kCatalogFields[] = {{"path", true},
                                    {"package", true},
                                    {"layer", true},
                                    {"precedence", true},
                                    {"locale", true},
                                    {"source", true},
                                    {"missing_param_type", false}};
constexpr Field kLinkUnitFields[] = {{"artifact_json", true}, {"layer", true}, {"precedence", true}};

bool read_package(Reader& r, PackageSpec& out) {
  return read_record(r, "PackageSpec", kPackageFields, [&](std::size_t f) {
    switch (f) {
      case 0: return r.read_string(out.name);
      case 1: return r.read_string(out.source_locale);
      default: return json::read_string_list(r, out.exports);
    }
  });
}

bool read_catalog(Reader& r, CatalogSpec& out) {
  return read_record(r, "CatalogSpec", kCatalogFields, [&](std::size_t f) {
    switch (f) {
      case 0: return r.read_string(out.path);
      case 1: return r.read_string(out.package);
      case 2: return r.read_string(out.layer);
      case 3: return r.read_i32(out.precedence);
      case 4: return r.read_string(out.locale);
      // Fills the source's own string in place, without a temporary.
      case 5: return r.read_string(out.source.owned());
      // Not run when the member is absent, so a fresh CatalogSpec keeps Warning.
      default: return read_missing_param_policy(r, out.missing_param_type);
    }
  });
}

bool read_link_unit(Reader& r, LinkUnitInput& out) {
  return read_record(r, "LinkUnitInput", kLinkUnitFields, [&](std::size_t f) {
    switch (f) {
      case 0: return r.read_string(out.artifact_json);
      case 1: return r.read_string(out.layer);
      default: return r.read_i32(out.precedence);
    }
  });
}

bool read_fallbacks(Reader& r, std::map<std::string, std::vector<std::string>>& out) {
  json::MapReader map(r);
  if (!map.begin()) return false;
  out.clear();
  for (std::string key; map.next(key);) {
    std::vector<std::string> list;
    if (!json::read_string_list(r, list)) return false;
    // If a key comes twice, the later list replaces the earlier one: "de":["en"] followed by
    // "de":["fr"] leaves only fr for de.
    out.insert_or_assign(std::move(key), std::move(list));
  }
  // The end of the loop alone does not mean success; the result of finish decides.
  return map.finish();
}

bool read_request(Reader& r, CompileRequest& out) {
  return read_record(r, "CompileRequest", kRequestFields, [&](std::size_t f) {
    switch (f) {
      case 0: return r.read_u32(out.schema_version);
      case 1: return json::read_string_list(r, out.active_locales);
      case 2: return read_fallbacks(r, out.fallbacks);
      case 3: return read_package_spec(r, out.packages);
      case 4: return read_catalog_spec(r, out.catalogs);
      case 5: return read_link_unit_input(r, out.link_units);
      default: return read_format_registry(r, out.formats);
    }
  });
}

}  // namespace

std::string_view json_name(MissingParamPolicy value) { return kPolicyNames[static_cast<int>(value)]; }

bool read_missing_param_policy(Reader& r, MissingParamPolicy& out) { return json::read_enum(r, kPolicyNames, out); }

bool read_package_spec(Reader& r, std::vector<PackageSpec>& out) {
  return read_list(r, out, [&](PackageSpec& p) { return read_package(r, p); });
}

bool read_catalog_spec(Reader& r, std::vector<CatalogSpec>& out) {
  return read_list(r, out, [&](CatalogSpec& c) { return read_catalog(r, c); });
}

bool read_link_unit_input(Reader& r, std::vector<LinkUnitInput>& out) {
  return read_list(r, out, [&](LinkUnitInput& u) { return read_link_unit(r, u); });
}

bool read_compile_request(std::string_view text, CompileRequest& out, json::ReadError& error) {
  Reader r(text);
  // Parsing fills a local, so out stays unchanged on failure even when some members were already
  // read.
  CompileRequest request;
  // finish_document runs only after a good record and refuses text left behind it, such as a
  // second object.
  if (!read_request(r, request) || !r.finish_document()) {
    error = r.take_error();
    return false;
  }
  out = std::move(request);
  return true;
}

I18nError compile_request_json_error(const json::ReadError& error) {
  return I18nError::make(I18nErrorCode::RequestJson, "invalid compile request: " + error.text());
}

}  // namespace velto::i18n
