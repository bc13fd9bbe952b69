#include "i18n/compiler/result_document.h"

#include <cstring>
#include <string_view>

#include "crypto/sha256.h"
#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/manifest_json.h"
#include "i18n/registry/registry_json.h"
#include "json/writer.h"

namespace velto::i18n {
namespace {

// Where a member's value stands in the document.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

}  // namespace

std::string write_revised_compile_result(CompileResult& result) {
  // Written in pieces straight into a string reserved for about the size
  // it will have (the sizes per entry are a little over what they take in
  // practice), so the text is neither copied as it grows nor at the end; a
  // part of the reserve left unused is never touched.
  std::size_t estimate = 1 << 16;
  for (const auto& [locale, text] : result.artifacts) estimate += text.size() + text.size() / 8;
  for (const auto& [locale, outputs] : result.manifest) estimate += outputs.size() * 512;
  estimate += result.source_maps.size() * 400;
  std::string document;
  document.reserve(estimate);
  constexpr std::size_t kPiece = 1 << 16;
  json::Writer w([&document](std::string_view piece) { document += piece; }, kPiece);
  // Marks the value the callable writes.
  const auto offset = [&] { return document.size() + w.text().size(); };
  const auto member = [&](std::string_view name, auto&& write_value) {
    w.plain_key(name);
    Span span{offset(), 0};
    write_value();
    span.end = offset();
    return span;
  };
  // A stand-in of the revision's length, overwritten once the hash is done.
  const std::string placeholder(2 * crypto::Sha256Digest{}.size(), '0');

  w.begin_object();
  member("schema_version", [&] { w.u64(result.schema_version); });
  const Span compiler_version = member("compiler_version", [&] { w.string(result.compiler_version); });
  const Span revision = member("revision", [&] { w.plain_string(placeholder); });
  const Span artifacts = member("artifacts", [&] { write_artifacts(w, result.artifacts); });
  const Span manifest = member("manifest", [&] { write_manifest(w, result.manifest); });
  const Span source_maps = member("source_maps", [&] { write_source_maps(w, result.source_maps); });
  member("stats", [&] { write_compile_stats(w, result.stats); });
  const Span formats = member("formats", [&] { write_format_registry(w, result.formats); });
  const Span formats_revision = member("formats_revision", [&] { w.string(result.formats_revision); });
  const Span diagnostics = member("diagnostics", [&] { write_diagnostics(w, result.diagnostics); });
  w.end_object();
  w.flush();

  // The revision input: the compact array of these values in this order.
  const std::string_view text = document;
  crypto::Sha256Stream hash;
  char separator = '[';
  for (const Span& span : {compiler_version, artifacts, manifest, source_maps, diagnostics, formats, formats_revision}) {
    hash.update(std::string_view(&separator, 1));
    hash.update(text.substr(span.begin, span.end - span.begin));
    separator = ',';
  }
  hash.update("]");
  result.revision = crypto::hex_lower(hash.finish());
  // The placeholder stands between its quotes.
  std::memcpy(document.data() + revision.begin + 1, result.revision.data(), placeholder.size());
  return document;
}

}  // namespace velto::i18n
