/*
 * Writes compile results as JSON and reads them back, with a matching writer and reader for each
 * record. A reader pairs a field table with a switch on the field's index, so table order and case
 * numbers must change together. A whole result is written through CompileResultParts, which
 * borrows its data, and the nested writers append to the same json::Writer. The array writers and
 * write_artifacts also supply the bytes of the revision hash, so a change in their key order or
 * value form changes revisions.
 */
#include "i18n/artifact/artifact_json.h"

#include "i18n/artifact/manifest_json.h"
#include "i18n/artifact/record_fields.h"
#include "i18n/registry/registry_json.h"
#include "json/records.h"

namespace velto::i18n {
namespace {

using json::Field;
using json::Reader;

// Positions matter: read_compile_result switches on them, from 0 for schema_version to 9 for
// diagnostics, which its default case takes.
constexpr Field kResultFields[] = {{"schema_version"},   {"compiler_version"}, {"revision"}, {"artifacts"},
                                   {"manifest"},         {"source_maps"},      {"stats"},    {"formats"},
                                   {"formats_revision"}, {"diagnostics"}};
constexpr Field kStatsFields[] = {
    {"parsed_catalogs"}, {"reused_catalogs"}, {"invalidated_catalogs"}, {"evicted_catalogs"}, {"linked_outputs"}};
// detail is the one entry marked with false, and its index goes to read_artifact_record as
// kDetailField.
constexpr Field kSourceMapFields[] = {{"output"},
                                      {"internal_id"},
                                      {"authored_path"},
                                      {"authored_start"},
                                      {"authored_end"},
                                      {"authored_line"},
                                      {"authored_column"},
                                      {"generated_locale"},
                                      {"generated_start"},
                                      {"generated_end"},
                                      {"generated_line"},
                                      {"generated_column"},
                                      {"kind"},
                                      {"detail", false}};
// Zero-based index of detail, last of the fourteen entries above; a field put in before it moves
// this number and the case numbers in read_source_map.
constexpr std::size_t kDetailField = 13;
constexpr Field kDiagnosticFields[] = {{"code"}, {"severity"}, {"message"}, {"path"},      {"start"},
                                       {"end"},  {"line"},     {"column"},  {"message_id"}};

// Keys go out in the order of kSourceMapFields. Both the document and the revision input use these
// bytes, so reordering the calls would give the same entry a different revision.
void write_source_map(json::Writer& w, const SourceMapEntry& e) {
  w.begin_object();
  w.plain_key("output");
  w.string(e.output);
  w.plain_key("internal_id");
  w.string(e.internal_id);
  w.plain_key("authored_path");
  w.string(e.authored_path);
  w.plain_key("authored_start");
  w.u64(e.authored_start);
  w.plain_key("authored_end");
  w.u64(e.authored_end);
  w.plain_key("authored_line");
  w.u64(e.authored_line);
  w.plain_key("authored_column");
  w.u64(e.authored_column);
  w.plain_key("generated_locale");
  w.string(e.generated_locale);
  w.plain_key("generated_start");
  w.u64(e.generated_start);
  w.plain_key("generated_end");
  w.u64(e.generated_end);
  w.plain_key("generated_line");
  w.u64(e.generated_line);
  w.plain_key("generated_column");
  w.u64(e.generated_column);
  w.plain_key("kind");
  w.string(e.kind);
  w.plain_key("detail");
  // An absent detail is written as null rather than left out, so an entry has the same fourteen
  // keys either way.
  if (e.detail) {
    w.string(*e.detail);
  } else {
    w.null();
  }
  w.end_object();
}

void write_diagnostic(json::Writer& w, const CompilerDiagnostic& d) {
  w.begin_object();
  w.plain_key("code");
  w.string(d.code);
  w.plain_key("severity");
  w.string(d.severity);
  w.plain_key("message");
  w.string(d.message);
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
  w.plain_key("message_id");
  w.string(d.message_id);
  w.end_object();
}

// Values are read straight into out, so a failure partway leaves the members read before it filled
// in. The default case is index 13, detail, the only one read through read_optional_string, which
// pairs with the null the writer puts out.
bool read_source_map(Reader& r, SourceMapEntry& out) {
  return read_artifact_record(r, "SourceMapEntry", kSourceMapFields, kDetailField, [&](std::size_t f) {
    switch (f) {
      case 0: return read_shared_string(r, out.output);
      case 1: return read_shared_string(r, out.internal_id);
      case 2: return read_shared_string(r, out.authored_path);
      case 3: return r.read_u64(out.authored_start);
      case 4: return r.read_u64(out.authored_end);
      case 5: return r.read_u64(out.authored_line);
      case 6: return r.read_u64(out.authored_column);
      case 7: return read_shared_string(r, out.generated_locale);
      case 8: return r.read_u64(out.generated_start);
      case 9: return r.read_u64(out.generated_end);
      case 10: return r.read_u64(out.generated_line);
      case 11: return r.read_u64(out.generated_column);
      case 12: return read_shared_string(r, out.kind);
      default: return read_optional_string(r, out.detail);
    }
  });
}

bool read_diagnostic(Reader& r, CompilerDiagnostic& out) {
  return read_artifact_record(r, "CompilerDiagnostic", kDiagnosticFields, kNoOptionalField, [&](std::size_t f) {
    switch (f) {
      case 0: return r.read_string(out.code);
      case 1: return r.read_string(out.severity);
      case 2: return r.read_string(out.message);
      case 3: return r.read_string(out.path);
      case 4: return r.read_u64(out.start);
      case 5: return r.read_u64(out.end);
      case 6: return r.read_u64(out.line);
      case 7: return r.read_u64(out.column);
      default: return r.read_string(out.message_id);
    }
  });
}

}  // namespace

// The views borrow from the map's strings and keep its iteration order, so the map's entries must
// outlive them unchanged.
ArtifactViews artifact_views(const ArtifactTexts& artifacts) {
  ArtifactViews views;
  views.reserve(artifacts.size());
  for (const auto& [locale, text] : artifacts) views.emplace_back(locale, text);
  return views;
}

// A locale is data, so it goes through key; plain_key is kept for the fixed names in this file.
// The order is that of the views, and the revision depends on it too.
void write_artifacts(json::Writer& w, const ArtifactViews& artifacts) {
  w.begin_object();
  for (const auto& [locale, text] : artifacts) {
    w.key(locale);
    w.string(text);
  }
  w.end_object();
}

void write_source_maps(json::Writer& w, const std::vector<SourceMapEntry>& entries) {
  w.begin_array();
  for (const SourceMapEntry& e : entries) write_source_map(w, e);
  w.end_array();
}

void write_diagnostics(json::Writer& w, const std::vector<CompilerDiagnostic>& diagnostics) {
  w.begin_array();
  for (const CompilerDiagnostic& d : diagnostics) write_diagnostic(w, d);
  w.end_array();
}

// The counters are left out of the revision input, so two compiles that differ only in reuse or
// eviction counts get the same revision.
void write_compile_stats(json::Writer& w, const CompileStats& s) {
  w.begin_object();
  w.plain_key("parsed_catalogs");
  w.u64(s.parsed_catalogs);
  w.plain_key("reused_catalogs");
  w.u64(s.reused_catalogs);
  w.plain_key("invalidated_catalogs");
  w.u64(s.invalidated_catalogs);
  w.plain_key("evicted_catalogs");
  w.u64(s.evicted_catalogs);
  w.plain_key("linked_outputs");
  w.u64(s.linked_outputs);
  w.end_object();
}

// Positional initialisation: the values must follow the member order of CompileResultParts.
// schema_version is copied; the rest, through the views in artifacts too, refers into result,
// which must outlive the parts.
CompileResultParts parts_of(const CompileResult& result) {
  return {result.schema_version,   result.compiler_version, result.revision, artifact_views(result.artifacts),
          result.manifest,         result.source_maps,      result.stats,    result.formats,
          result.formats_revision, result.diagnostics};
}

// Writes one object to w without flushing it; a caller whose writer has a sink flushes after the
// call, as the string overload does.
void write_compile_result(json::Writer& w, const CompileResultParts& parts) {
  w.begin_object();
  w.plain_key("schema_version");
  w.u64(parts.schema_version);
  w.plain_key("compiler_version");
  w.string(parts.compiler_version);
  w.plain_key("revision");
  w.string(parts.revision);
  w.plain_key("artifacts");
  write_artifacts(w, parts.artifacts);
  w.plain_key("manifest");
  write_manifest(w, parts.manifest);
  w.plain_key("source_maps");
  write_source_maps(w, parts.source_maps);
  w.plain_key("stats");
  write_compile_stats(w, parts.stats);
  w.plain_key("formats");
  write_format_registry(w, parts.formats);
  w.plain_key("formats_revision");
  w.string(parts.formats_revision);
  w.plain_key("diagnostics");
  write_diagnostics(w, parts.diagnostics);
  w.end_object();
}

void write_compile_result(json::Writer& w, const CompileResult& result) { write_compile_result(w, parts_of(result)); }

// Written twice, first only to count the bytes: the text of a large compile
// is several times its artifact text, and a growing buffer and its final
// copy would hold it nearly three times over.
std::string write_compile_result(const CompileResultParts& parts) {
  constexpr std::size_t kPiece = 1 << 16;
  std::size_t size = 0;
  // The sink only adds up lengths and keeps none of the text.
  json::Writer count([&size](std::string_view piece) { size += piece.size(); }, kPiece);
  write_compile_result(count, parts);
  // The writer may still hold a last piece short of kPiece; without the flush its bytes would be
  // missing from size.
  count.flush();
  std::string text;
  text.reserve(size);
  json::Writer out([&text](std::string_view piece) { text += piece; }, kPiece);
  // The same parts give the same bytes as in the counting pass, so text grows within the reserved
  // size and is not reallocated. The parts must not change between the two passes.
  write_compile_result(out, parts);
  out.flush();
  return text;
}

std::string write_compile_result(const CompileResult& result) { return write_compile_result(parts_of(result)); }

// Keys are locales; the lambda reads only the value, one string for each.
bool read_artifacts(Reader& r, ArtifactTexts& out) {
  return read_keyed_map(r, out, [&](std::string& text) { return r.read_string(text); });
}

bool read_compile_stats(Reader& r, CompileStats& out) {
  return read_artifact_record(r, "CompileStats", kStatsFields, kNoOptionalField, [&](std::size_t f) {
    switch (f) {
      case 0: return r.read_u64(out.parsed_catalogs);
      case 1: return r.read_u64(out.reused_catalogs);
      case 2: return r.read_u64(out.invalidated_catalogs);
      case 3: return r.read_u64(out.evicted_catalogs);
      default: return r.read_u64(out.linked_outputs);
    }
  });
}

// Takes the whole array despite the singular name; read_diagnostic fills one element at a time.
bool read_compiler_diagnostic(Reader& r, std::vector<CompilerDiagnostic>& out) {
  return json::read_list(r, out, [&](CompilerDiagnostic& d) { return read_diagnostic(r, d); });
}

bool read_source_map_entries(Reader& r, std::vector<SourceMapEntry>& out) {
  return json::read_list(r, out, [&](SourceMapEntry& e) { return read_source_map(r, e); });
}

// finish_document runs only when the record was read, so a failure in the record is the one
// reported. On success error is left alone; on failure out may be partly filled. The stored
// revision is taken as it stands and not recomputed here.
bool read_compile_result(std::string_view text, CompileResult& out, json::ReadError& error) {
  Reader r(text);
  const bool ok = read_artifact_record(r, "CompileResult", kResultFields, kNoOptionalField,
                                       [&](std::size_t f) {
                                         switch (f) {
                                           case 0: return r.read_u32(out.schema_version);
                                           case 1: return r.read_string(out.compiler_version);
                                           case 2: return r.read_string(out.revision);
                                           case 3: return read_artifacts(r, out.artifacts);
                                           case 4: return read_manifest(r, out.manifest);
                                           case 5: return read_source_map_entries(r, out.source_maps);
                                           case 6: return read_compile_stats(r, out.stats);
                                           case 7: return read_format_registry(r, out.formats);
                                           case 8: return r.read_string(out.formats_revision);
                                           default: return read_compiler_diagnostic(r, out.diagnostics);
                                         }
                                       }) &&
                  r.finish_document();
  if (!ok) error = r.take_error();
  return ok;
}

I18nError internal_json_error(const json::ReadError& error) {
  return I18nError::make(I18nErrorCode::InternalJson, error.text());
}

}  // namespace velto::i18n
