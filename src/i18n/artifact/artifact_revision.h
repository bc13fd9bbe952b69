// The revision of a compile result: the SHA-256 of its semantic content
// written afresh, so stored white space, member order and record form never
// change it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/sha256_background.h"
#include "i18n/artifact/compile_result.h"
#include "json/writer.h"

namespace velto::i18n {

// The compact JSON array [compiler_version, artifacts, manifest,
// source_maps, diagnostics, formats, formats_revision], each value in the
// bytes the document writer gives it.
std::string artifact_revision_input(std::string_view compiler_version, const ArtifactTexts& artifacts,
                                    const Manifest& manifest, const std::vector<SourceMapEntry>& source_maps,
                                    const std::vector<CompilerDiagnostic>& diagnostics,
                                    const FormatRegistrySpec& formats, std::string_view formats_revision);
// sha256_hex of that input, hashed as it is written (never held whole).
std::string artifact_revision_of(std::string_view compiler_version, const ArtifactViews& artifacts,
                                 const Manifest& manifest, const std::vector<SourceMapEntry>& source_maps,
                                 const std::vector<CompilerDiagnostic>& diagnostics, const FormatRegistrySpec& formats,
                                 std::string_view formats_revision);
// The same built from the result's own members (its compiler_version and
// formats_revision as stored).
std::string artifact_revision(const CompileResult& result);

// artifact_revision_of, whose head (compiler version, artifact texts and
// manifest, two thirds of a large input) may be written and hashed on
// threads while the compile still resolves its source maps: the input is
// one SHA-256 stream, and without the processor's SHA instructions its
// hashing is the longest step after the compile.
class RevisionHasher {
 public:
  // Below this much artifact text a thread costs more than hashing
  // alongside saves.
  static constexpr std::size_t kThreadedFrom = std::size_t{1} << 20;

  RevisionHasher();
  // Stops the head's thread.
  ~RevisionHasher();
  RevisionHasher(const RevisionHasher&) = delete;
  RevisionHasher& operator=(const RevisionHasher&) = delete;

  // Starts the head on a thread when the texts are large enough for one to
  // pay (else finish() writes it). The thread reads the texts and the
  // manifest's entries in place, not the maps: the maps may move, the
  // texts must stay in place until wait_past_artifacts() returns and the
  // entries until finish() or stop() does.
  void start_head(std::string_view compiler_version, const ArtifactTexts& artifacts, const Manifest& manifest);
  // Returns once the head's thread reads the artifact texts no more.
  void wait_past_artifacts();
  // Waits for the head's thread, hashing nothing more (a compile that
  // failed drops what it reads); finish() may not follow.
  void stop() noexcept;
  // The revision of these members. When the head was started, its members
  // are those start_head() was given (in the same bytes) and are not read
  // again.
  std::string finish(std::string_view compiler_version, const ArtifactViews& artifacts, const Manifest& manifest,
                     const std::vector<SourceMapEntry>& source_maps, const std::vector<CompilerDiagnostic>& diagnostics,
                     const FormatRegistrySpec& formats, std::string_view formats_revision);

  // For tests: whether start_head() put the head on a thread (the texts
  // reached kThreadedFrom and a thread was to be had), and whether stop()
  // has ended its reading since.
  bool head_threaded() const noexcept { return head_ != nullptr; }
  bool head_stopped() const noexcept;

  // Stops the hasher's head when it goes, unless released: declared after
  // what the head reads, it stops the head before that goes.
  class StopGuard {
   public:
    explicit StopGuard(RevisionHasher* hasher) noexcept : hasher_(hasher) {}
    ~StopGuard() {
      if (hasher_ != nullptr) hasher_->stop();
    }
    StopGuard(const StopGuard&) = delete;
    StopGuard& operator=(const StopGuard&) = delete;
    void release() noexcept { hasher_ = nullptr; }

   private:
    RevisionHasher* hasher_;
  };

 private:
  struct Head;
  std::optional<crypto::Sha256Background> hash_;
  std::optional<json::Writer> writer_;
  std::unique_ptr<Head> head_;  // null unless the head was started
};

}  // namespace velto::i18n
