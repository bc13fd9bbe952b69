#include "i18n/compiler/result_document.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "crypto/sha256.h"
#include "crypto/sha256_background.h"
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

// Below this a thread costs more than hashing alongside saves.
constexpr std::size_t kThreadedHashBytes = std::size_t{1} << 20;

// Asks for the reserved text to be backed by huge pages where the system
// grants them on request: a large document is otherwise filled one small
// page fault at a time. Only whole huge pages inside the buffer are named;
// a refusal changes nothing.
void advise_huge_pages(char* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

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
  advise_huge_pages(document.data(), document.capacity());
  // The revision input is the compact array of seven member values; the
  // four large ones come first in it and in the document, so they are
  // hashed from the document's own pieces as the writer hands them over,
  // and only the small tail is read back from the text. A large document
  // is hashed on a second thread while the next pieces are written.
  crypto::Sha256Background hash(estimate >= kThreadedHashBytes);
  bool hashing = false;
  constexpr std::size_t kPiece = 1 << 16;
  json::Writer w(
      [&](std::string_view piece) {
        // Growing moves the text, pieces the hasher has yet to read included.
        if (document.capacity() - document.size() < piece.size()) hash.wait();
        const std::size_t at = document.size();
        document += piece;
        if (hashing) hash.update(std::string_view(document).substr(at, piece.size()));
      },
      kPiece);
  // Marks the value the callable writes.
  const auto offset = [&] { return document.size() + w.text().size(); };
  const auto member = [&](std::string_view name, auto&& write_value) {
    w.plain_key(name);
    Span span{offset(), 0};
    write_value();
    span.end = offset();
    return span;
  };
  // A member whose value is hashed as it is written, after `separator`.
  // `separator` is a literal: the hasher may read it after this returns.
  const auto hashed_member = [&](std::string_view name, std::string_view separator, auto&& write_value) {
    w.plain_key(name);
    w.flush();
    hash.update(separator);
    hashing = true;
    write_value();
    w.flush();
    hashing = false;
  };
  // A stand-in of the revision's length, overwritten once the hash is done.
  const std::string placeholder(2 * crypto::Sha256Digest{}.size(), '0');

  w.begin_object();
  member("schema_version", [&] { w.u64(result.schema_version); });
  hashed_member("compiler_version", "[", [&] { w.string(result.compiler_version); });
  const Span revision = member("revision", [&] { w.plain_string(placeholder); });
  hashed_member("artifacts", ",", [&] { write_artifacts(w, artifact_views(result.artifacts)); });
  hashed_member("manifest", ",", [&] { write_manifest(w, result.manifest); });
  hashed_member("source_maps", ",", [&] { write_source_maps(w, result.source_maps); });
  member("stats", [&] { write_compile_stats(w, result.stats); });
  const Span formats = member("formats", [&] { write_format_registry(w, result.formats); });
  const Span formats_revision = member("formats_revision", [&] { w.string(result.formats_revision); });
  const Span diagnostics = member("diagnostics", [&] { write_diagnostics(w, result.diagnostics); });
  w.end_object();
  w.flush();

  // The rest of the input, in its own order: diagnostics before formats.
  const std::string_view text = document;
  for (const Span& span : {diagnostics, formats, formats_revision}) {
    hash.update(",");
    hash.update(text.substr(span.begin, span.end - span.begin));
  }
  hash.update("]");
  result.revision = crypto::hex_lower(hash.finish());
  // The placeholder stands between its quotes.
  std::memcpy(document.data() + revision.begin + 1, result.revision.data(), placeholder.size());
  return document;
}

}  // namespace velto::i18n
