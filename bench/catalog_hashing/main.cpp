// The SHA-256 work of a catalog compile, on the project of
// bench/catalog_project.py (three locales with fallbacks; its request is
// made by the Python given as the first argument) at 10,000 and 40,000
// messages per locale, compiled and loaded as CatalogCompiler.compile does:
// - the bytes a cold and a warm compile hash against the size of the
//   sources and of the artifact document, and the parts the revision input
//   and the catalog digests take of them; the same for a link unit compile;
// - the cold compile's time with the processor's SHA instructions and with
//   the portable path forced, side by side (the goal: at most 1.25x). On a
//   processor without the instructions both runs take the portable path.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "crypto/sha256.h"
#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/artifact_revision.h"
#include "i18n/compiler_state/compiler_state.h"
#include "i18n/request/compile_request.h"
#include "i18n/runtime/catalog_document.h"
#include "json/error.h"

namespace {

namespace i18n = velto::i18n;
namespace crypto = velto::crypto;

constexpr int kRuns = 5;

// The request JSON of project(messages), or empty when Python cannot make it.
std::string project_request(const std::string& python, int messages) {
  const std::string command = python + " -c \"import sys; sys.path.insert(0, '" VELTO_BENCH_DIR
                                       "'); from catalog_project import project; sys.stdout.write(project(" +
                              std::to_string(messages) + ")[0])\"";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
}

double megabytes(double bytes) { return bytes / 1e6; }

// One compile and load of `request` in `state`: its seconds, or a negative
// number when it fails.
double timed_compile(i18n::CompilerState& state, const std::string& request) {
  const auto start = std::chrono::steady_clock::now();
  auto loaded = i18n::compile_catalog_loaded(state, request, i18n::wait_in_place);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!loaded) {
    std::fprintf(stderr, "compile failed: %s %s\n", loaded.error().code.c_str(),
                 loaded.error().message.c_str());
    return -1;
  }
  return seconds;
}

bool report(const std::string& request, int messages) {
  i18n::CompileRequest parsed;
  velto::json::ReadError read_error;
  if (!i18n::read_compile_request(request, parsed, read_error)) {
    std::fprintf(stderr, "request: %s\n", read_error.text().c_str());
    return false;
  }
  double sources = 0;
  for (const i18n::CatalogSpec& catalog : parsed.catalogs) sources += static_cast<double>(catalog.source.size());

  i18n::CompilerState state;
  const std::uint64_t before_cold = crypto::sha256_bytes_hashed();
  auto loaded = i18n::compile_catalog_loaded(state, request, i18n::wait_in_place);
  const auto cold = static_cast<double>(crypto::sha256_bytes_hashed() - before_cold);
  const std::uint64_t before_warm = crypto::sha256_bytes_hashed();
  if (!loaded || timed_compile(state, request) < 0) return false;
  const auto warm = static_cast<double>(crypto::sha256_bytes_hashed() - before_warm);
  const auto artifact = static_cast<double>(velto::i18n::runtime::write_catalog_document(*loaded.value()).size());
  i18n::CompilerState fresh;
  auto result = i18n::compile_catalog_result(fresh, request, i18n::wait_in_place);
  if (!result) return false;
  const i18n::CompileResult& r = result.value();
  const auto revision_input = static_cast<double>(
      i18n::artifact_revision_input(r.compiler_version, r.artifacts, r.manifest, r.source_maps, r.diagnostics,
                                    r.formats, r.formats_revision)
          .size());

  std::printf("project: %d messages x 3 locales, %.2f MB of Fluent source, artifact %.2f MB\n", messages,
              megabytes(sources), megabytes(artifact));
  std::printf("  hashed by a cold compile: %.2f MB = %.2fx the sources, %.2fx the artifact\n", megabytes(cold),
              cold / sources, cold / artifact);
  std::printf("    of which the revision input %.2f MB, the catalog digests %.2f MB, the rest %.2f MB\n",
              megabytes(revision_input), megabytes(sources), megabytes(cold - revision_input - sources));
  std::printf("  hashed by a warm compile: %.2f MB = %.2fx the sources, %.2fx the artifact\n", megabytes(warm),
              warm / sources, warm / artifact);
  i18n::CompilerState unit_state;
  const std::uint64_t before_unit = crypto::sha256_bytes_hashed();
  auto unit = i18n::compile_link_unit_text(unit_state, request, i18n::wait_in_place);
  if (!unit) return false;
  const auto unit_hashed = static_cast<double>(crypto::sha256_bytes_hashed() - before_unit);
  const auto unit_size = static_cast<double>(unit.value().size());
  std::printf("  hashed by a link unit compile: %.2f MB = %.2fx the sources, %.2fx the unit (%.2f MB)\n",
              megabytes(unit_hashed), unit_hashed / sources, unit_hashed / unit_size, megabytes(unit_size));

  // Cold compiles, the two paths taking turns so that a change of load
  // reaches both alike.
  double best[2] = {1e9, 1e9};
  for (int run = 0; run < kRuns; ++run) {
    for (int portable = 0; portable < 2; ++portable) {
      crypto::force_portable_sha256(portable == 1);
      i18n::CompilerState cold_state;
      const double seconds = timed_compile(cold_state, request);
      if (seconds < 0) return false;
      best[portable] = std::min(best[portable], seconds);
    }
  }
  // The revision alone, written and hashed as the compile does it.
  double revision_best[2] = {1e9, 1e9};
  for (int run = 0; run < kRuns; ++run) {
    for (int portable = 0; portable < 2; ++portable) {
      crypto::force_portable_sha256(portable == 1);
      const auto start = std::chrono::steady_clock::now();
      (void)i18n::artifact_revision(r);
      revision_best[portable] = std::min(
          revision_best[portable], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  crypto::force_portable_sha256(false);
  std::printf("  the revision alone:  SHA instructions %8.1f ms   portable forced %8.1f ms\n", revision_best[0] * 1e3,
              revision_best[1] * 1e3);
  std::printf("  cold compile + load: SHA instructions %8.1f ms   portable forced %8.1f ms   ratio %.2fx (goal: at most "
              "1.25x)\n",
              best[0] * 1e3, best[1] * 1e3, best[1] / best[0]);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string python = argc > 1 ? argv[1] : "python3";
  if (crypto::sha256_blocks_accelerated() == nullptr) {
    std::printf("this processor has no SHA instructions: both timings below are of the portable path\n");
  }
  for (int messages : {10000, 40000}) {
    const std::string request = project_request(python, messages);
    if (request.empty()) {
      std::printf("no request: %s cannot run bench/catalog_project.py\n", python.c_str());
      return 1;
    }
    if (!report(request, messages)) return 1;
  }
  return 0;
}
