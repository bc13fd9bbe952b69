/*
 * Writes the manifest (locale, then output id, then entry) as JSON and reads it back. On both
 * sides the calls go down one level at a time, from manifest to locale to entry to parameter
 * interface to declarations. Writers follow the iteration order of the maps and the field order of
 * the tables. Readers are handed an index into a field table and switch on it, so a table, its
 * switch and its writer have to change together. A failed read returns false straight up the
 * chain.
 */
#include "i18n/artifact/manifest_json.h"

#include "i18n/artifact/record_fields.h"
#include "json/records.h"

namespace velto::i18n {
namespace {

using json::Field;
using json::Reader;

// The place of a name here is the number read_entry switches on: `contract` is 9, `interface` is
// 10, and `selected_path`, the last at 12, falls to the default case. Inserting or moving a name
// without renumbering the cases would store values in the wrong members.
constexpr Field kEntryFields[] = {
    {"owner"},           {"owner_source_locale"}, {"definition_path"}, {"definition_start"}, {"definition_end"},
    {"definition_line"}, {"definition_column"},   {"bundle_locale"},   {"internal_id"},      {"contract"},
    {"interface"},       {"selected_layer"},      {"selected_path"}};
constexpr Field kMetadataFields[] = {{"type_name"}, {"direct"}, {"declarations"}};
constexpr Field kDeclarationFields[] = {{"path"},     {"start"}, {"end"}, {"line"}, {"column"}, {"description", false},
                                        {"annotated"}};
// Position of `description` in kDeclarationFields, counted from 0; it is the one field there
// marked as not required. When the table changes, this number and case 5 of read_declaration have
// to follow.
constexpr std::size_t kDescriptionField = 5;

void write_declaration(json::Writer& w, const ParameterDeclarationMetadata& d) {
  w.begin_object();
  w.plain_key("path");
  w.string(d.path);
  w.plain_key("start");
  w.u64(d.start);
  w.plain_key("end");
  w.u64(d.end);
  w.plain_key("line");
  w.u64(d.line);
  w.plain_key("column");
  w.u64(d.column);
  w.plain_key("description");
  if (d.description) {
    w.string(*d.description);
  } else {
    // A missing description is written as null instead of being left out, so the record has all
    // seven keys whatever the declaration holds.
    w.null();
  }
  w.plain_key("annotated");
  w.boolean(d.annotated);
  w.end_object();
}

void write_metadata(json::Writer& w, const ParameterMetadata& m) {
  w.begin_object();
  w.plain_key("type_name");
  w.string(m.type_name);
  w.plain_key("direct");
  w.boolean(m.direct);
  w.plain_key("declarations");
  w.begin_array();
  for (const ParameterDeclarationMetadata& d : m.declarations) write_declaration(w, d);
  w.end_array();
  w.end_object();
}

// Each value is a bare type string, so the callback needs no record reader.
bool read_contract(Reader& r, ParameterContract& out) {
  return read_keyed_map(r, out, [&](std::string& type) { return r.read_string(type); });
}

bool read_declaration(Reader& r, ParameterDeclarationMetadata& out) {
  return read_artifact_record(r, "ParameterDeclarationMetadata", kDeclarationFields, kDescriptionField,
                              [&](std::size_t f) {
                                switch (f) {
                                  case 0: return r.read_string(out.path);
                                  case 1: return r.read_u64(out.start);
                                  case 2: return r.read_u64(out.end);
                                  case 3: return r.read_u64(out.line);
                                  case 4: return r.read_u64(out.column);
                                  // The one member that can be empty, hence read_optional_string;
                                  // it is the counterpart of the null in write_declaration.
                                  case 5: return read_optional_string(r, out.description);
                                  default: return r.read_bool(out.annotated);
                                }
                              });
}

bool read_metadata(Reader& r, ParameterMetadata& out) {
  return read_artifact_record(r, "ParameterMetadata", kMetadataFields, kNoOptionalField, [&](std::size_t f) {
    switch (f) {
      case 0: return r.read_string(out.type_name);
      case 1: return r.read_bool(out.direct);
      default: return read_parameter_declaration_metadata(r, out.declarations);
    }
  });
}

bool read_entry(Reader& r, ManifestEntry& out) {
  // Fields 0 to 6 go into the definition, 9 into the contract and 10 into the interface, and these
  // three are reached through edit() when written to. The writer only reads them. A new member of
  // the definition needs the same edit() here.
  return read_artifact_record(r, "ManifestEntry", kEntryFields, kNoOptionalField, [&](std::size_t f) {
    switch (f) {
      case 0: return read_shared_string(r, out.definition.edit().owner);
      case 1: return read_shared_string(r, out.definition.edit().owner_source_locale);
      case 2: return read_shared_string(r, out.definition.edit().definition_path);
      case 3: return r.read_u64(out.definition.edit().definition_start);
      case 4: return r.read_u64(out.definition.edit().definition_end);
      case 5: return r.read_u64(out.definition.edit().definition_line);
      case 6: return r.read_u64(out.definition.edit().definition_column);
      case 7: return read_shared_string(r, out.bundle_locale);
      case 8: return read_shared_string(r, out.internal_id);
      case 9: return read_contract(r, out.contract.edit());
      case 10: return read_parameter_metadata(r, out.interface.edit());
      case 11: return read_shared_string(r, out.selected_layer);
      default: return read_shared_string(r, out.selected_path);
    }
  });
}

}  // namespace

void write_manifest_entry(json::Writer& w, const ManifestEntry& e) {
  w.begin_object();
  w.plain_key("owner");
  w.string(e.definition->owner);
  w.plain_key("owner_source_locale");
  w.string(e.definition->owner_source_locale);
  w.plain_key("definition_path");
  w.string(e.definition->definition_path);
  w.plain_key("definition_start");
  w.u64(e.definition->definition_start);
  w.plain_key("definition_end");
  w.u64(e.definition->definition_end);
  w.plain_key("definition_line");
  w.u64(e.definition->definition_line);
  w.plain_key("definition_column");
  w.u64(e.definition->definition_column);
  w.plain_key("bundle_locale");
  w.string(e.bundle_locale);
  w.plain_key("internal_id");
  w.string(e.internal_id);
  w.plain_key("contract");
  w.begin_object();
  // Parameter names are data and go through key(), unlike the fixed member names, which use
  // plain_key(). An empty contract still gives an empty object, so the member is there either way.
  for (const auto& [name, type] : e.contract) {
    w.key(name);
    w.string(type);
  }
  w.end_object();
  w.plain_key("interface");
  w.begin_object();
  for (const auto& [name, metadata] : e.interface) {
    w.key(name);
    write_metadata(w, metadata);
  }
  w.end_object();
  w.plain_key("selected_layer");
  w.string(e.selected_layer);
  w.plain_key("selected_path");
  w.string(e.selected_path);
  w.end_object();
}

void write_locale_manifest(json::Writer& w, const LocaleManifest& outputs) {
  w.begin_object();
  for (const auto& [output, entry] : outputs) {
    w.key(output);
    write_manifest_entry(w, entry);
  }
  w.end_object();
}

void write_manifest(json::Writer& w, const Manifest& manifest) {
  w.begin_object();
  for (const auto& [locale, outputs] : manifest) {
    w.key(locale);
    write_locale_manifest(w, outputs);
  }
  w.end_object();
}

bool read_manifest(Reader& r, Manifest& out) {
  return read_keyed_map(r, out, [&](LocaleManifest& outputs) { return read_manifest_entry(r, outputs); });
}

bool read_manifest_entry(Reader& r, LocaleManifest& out) {
  // Collected, then put in key order once: entries in any order read in
  // time n log n, where inserting each in place would take n squared.
  json::MapReader map(r);
  if (!map.begin()) return false;
  std::vector<LocaleManifest::value_type> items;
  std::string key;
  while (map.next(key)) {
    // A fresh entry for each key, so nothing read for an earlier output can show through in a
    // later one.
    ManifestEntry entry{};
    if (!read_entry(r, entry)) return false;
    items.emplace_back(std::move(key), std::move(entry));
  }
  if (!map.finish()) return false;
  // Reached only once the whole map was read, so a failure before this line leaves `out` as it
  // was.
  out.assign(std::move(items));
  return true;
}

bool read_parameter_metadata(Reader& r, ParameterInterface& out) {
  return read_keyed_map(r, out, [&](ParameterMetadata& metadata) { return read_metadata(r, metadata); });
}

bool read_parameter_declaration_metadata(Reader& r, std::vector<ParameterDeclarationMetadata>& out) {
  return json::read_list(r, out, [&](ParameterDeclarationMetadata& d) { return read_declaration(r, d); });
}

}  // namespace velto::i18n
