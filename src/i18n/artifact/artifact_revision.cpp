#include "i18n/artifact/artifact_revision.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "crypto/sha256.h"
#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/manifest_json.h"
#include "i18n/registry/registry_json.h"
#include "platform/worker_thread.h"

namespace velto::i18n {
namespace {

// Pieces of the revision input hashed as they are written: the input of a
// large compile is several times its artifact text.
constexpr std::size_t kRevisionPiece = 1 << 16;

std::size_t text_bytes(const ArtifactViews& artifacts) {
  std::size_t bytes = 0;
  for (const auto& [locale, text] : artifacts) bytes += text.size();
  return bytes;
}

// The input up to the manifest, which follows.
void write_revision_start(json::Writer& w, std::string_view compiler_version, const ArtifactViews& artifacts) {
  w.begin_array();
  w.string(compiler_version);
  write_artifacts(w, artifacts);
}

// The input after the manifest.
void write_revision_tail(json::Writer& w, const std::vector<SourceMapEntry>& source_maps,
                         const std::vector<CompilerDiagnostic>& diagnostics, const FormatRegistrySpec& formats,
                         std::string_view formats_revision) {
  write_source_maps(w, source_maps);
  write_diagnostics(w, diagnostics);
  write_format_registry(w, formats);
  w.string(formats_revision);
  w.end_array();
}

}  // namespace

std::string artifact_revision_input(std::string_view compiler_version, const ArtifactTexts& artifacts,
                                    const Manifest& manifest, const std::vector<SourceMapEntry>& source_maps,
                                    const std::vector<CompilerDiagnostic>& diagnostics,
                                    const FormatRegistrySpec& formats, std::string_view formats_revision) {
  json::Writer w;
  write_revision_start(w, compiler_version, artifact_views(artifacts));
  write_manifest(w, manifest);
  write_revision_tail(w, source_maps, diagnostics, formats, formats_revision);
  return w.take();
}

std::string artifact_revision_of(std::string_view compiler_version, const ArtifactViews& artifacts,
                                 const Manifest& manifest, const std::vector<SourceMapEntry>& source_maps,
                                 const std::vector<CompilerDiagnostic>& diagnostics, const FormatRegistrySpec& formats,
                                 std::string_view formats_revision) {
  return RevisionHasher().finish(compiler_version, artifacts, manifest, source_maps, diagnostics, formats,
                                 formats_revision);
}

std::string artifact_revision(const CompileResult& result) {
  return artifact_revision_of(result.compiler_version, artifact_views(result.artifacts), result.manifest,
                              result.source_maps, result.diagnostics, result.formats, result.formats_revision);
}

struct RevisionHasher::Head {
  // What the thread reads: views of the texts and the entries, which stay
  // in place while their maps move.
  std::string compiler_version;
  ArtifactViews artifacts;
  std::vector<std::pair<std::string_view, const LocaleManifest*>> manifest;

  std::atomic<bool> stopped{false};
  std::mutex mutex;
  std::condition_variable past;  // the texts are read
  bool past_artifacts = false;
  platform::WorkerThread thread;  // last: joined before the rest goes

  void mark_past() {
    {
      std::lock_guard lock(mutex);
      past_artifacts = true;
    }
    past.notify_all();
  }

  void run(json::Writer& w) {
    // Marked however the writing ends: a waiter would otherwise wait on.
    struct MarkPast {
      Head& head;
      ~MarkPast() { head.mark_past(); }
    } mark{*this};
    write_revision_start(w, compiler_version, artifacts);
    mark_past();
    w.begin_object();
    for (const auto& [locale, outputs] : manifest) {
      if (stopped.load(std::memory_order_relaxed)) return;
      w.key(locale);
      write_locale_manifest(w, *outputs);
    }
    w.end_object();
  }
};

RevisionHasher::RevisionHasher() = default;

RevisionHasher::~RevisionHasher() { stop(); }

void RevisionHasher::start_head(std::string_view compiler_version, const ArtifactTexts& artifacts,
                                const Manifest& manifest) {
  ArtifactViews views = artifact_views(artifacts);
  if (text_bytes(views) < kThreadedFrom) return;
  auto head = std::make_unique<Head>();
  head->compiler_version = compiler_version;
  head->artifacts = std::move(views);
  head->manifest.reserve(manifest.size());
  for (const auto& [locale, outputs] : manifest) head->manifest.emplace_back(locale, &outputs);
  hash_.emplace(true);
  Head* const running = head.get();
  // Once stopped, what is written is dropped, and the thread ends after the
  // locale whose entries it is writing.
  writer_.emplace(
      [this, running](std::string_view piece) {
        if (!running->stopped.load(std::memory_order_relaxed)) hash_->update_copy(piece);
      },
      kRevisionPiece);
  head_ = std::move(head);
  if (!head_->thread.start([running, w = &*writer_] { running->run(*w); })) {
    // No thread to be had: finish() writes the head.
    head_.reset();
    writer_.reset();
    hash_.reset();
  }
}

void RevisionHasher::wait_past_artifacts() {
  if (!head_) return;
  std::unique_lock lock(head_->mutex);
  head_->past.wait(lock, [this] { return head_->past_artifacts; });
}

void RevisionHasher::stop() noexcept {
  if (!head_) return;
  head_->stopped.store(true, std::memory_order_relaxed);
  head_->thread.wait();
}

bool RevisionHasher::head_stopped() const noexcept { return head_ && head_->stopped.load(std::memory_order_relaxed); }

std::string RevisionHasher::finish(std::string_view compiler_version, const ArtifactViews& artifacts,
                                   const Manifest& manifest, const std::vector<SourceMapEntry>& source_maps,
                                   const std::vector<CompilerDiagnostic>& diagnostics,
                                   const FormatRegistrySpec& formats, std::string_view formats_revision) {
  if (head_) {
    // What the head's writing threw (memory) is thrown here.
    head_->thread.join();
  } else {
    // A large input is hashed on a second thread while the next pieces are
    // written; the artifact texts, the part known up front, decide.
    hash_.emplace(text_bytes(artifacts) >= kThreadedFrom);
    writer_.emplace([this](std::string_view piece) { hash_->update_copy(piece); }, kRevisionPiece);
    write_revision_start(*writer_, compiler_version, artifacts);
    write_manifest(*writer_, manifest);
  }
  write_revision_tail(*writer_, source_maps, diagnostics, formats, formats_revision);
  writer_->flush();
  return crypto::hex_lower(hash_->finish());
}

}  // namespace velto::i18n
