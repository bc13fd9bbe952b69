// Compiles a generated project of 50 catalogs x 2,000 messages (locales
// en, de and fr, de and fr falling back to en, layers base and app) cold,
// then warm with one catalog edited; prints MB/s and messages/s of both,
// the cache counters, the artifact and source-map sizes and the peak
// resident memory against the input size: after the first cold compile
// (the request, its copy, the cache and the result held), and over all
// runs (a cold result kept while the warm compile runs); then the heap that
// a compile's result and its cache keep. Then compiles a densely
// referencing catalog (each message references the next ten of its
// section) at n and 4n messages and prints the time ratio, which stays
// near 4 when the graph checks and the lowering are linear, and compiles
// catalogs whose references double at every level (2^40 and 2^70 paths),
// which finish at once only when the graph walks remember what they have
// seen. Last, times
// the fluent.syntax parser on the project's catalogs through Python, side
// by side. It also prints the revision and the SHA-256 of the result JSON
// of a cold compile, so that a change meant to keep the output can be
// checked against the numbers printed before it. With --memory it makes
// only the first cold compile and prints its peak, what it keeps and the
// output check (quick enough to run after every change of the memory use).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <malloc.h>
#include <sys/resource.h>

#include "crypto/sha256.h"
#include "i18n/artifact/artifact_json.h"
#include "i18n/compiler/compile_driver.h"

namespace {

using velto::i18n::CatalogSpec;
using velto::i18n::CompileRequest;

constexpr int kCatalogs = 50;
constexpr int kMessages = 2000;
const char* const kLocales[] = {"en", "de", "fr"};

// Catalog c: locale c % 3, layer c % 2, so the catalogs of one block of six
// cover every locale and layer with the same message ids.
// Only the source locale (en) declares parameters.
std::string generate_catalog(int c, const char* tag) {
  const bool source_locale = c % 3 == 0;
  const int block = c / 6;
  std::string out;
  out.reserve(kMessages * 330);
  out += "### Generated catalog " + std::to_string(c) + "\n\n";
  for (int i = 0; i < kMessages; ++i) {
    const std::string id = "b" + std::to_string(block) + "-message-" + std::to_string(i);
    if (i % 200 == 0) out += "## Section " + std::to_string(i) + "\n\n";
    if (i % 3 == 0) {
      out += "# Inbox summary for one reader.\n";
      if (source_locale) {
        out += "# @param {int} $count - how many messages are waiting\n";
        out += "# @param {str} $user - display name of the reader\n";
      }
      out += id + " = " + tag + " { $user }, you have { $count ->\n";
      out += "        [0] no new messages\n";
      out += "        [one] one new message\n";
      out += "       *[other] { NUMBER($count, profile: \"plain\") } new messages\n";
      out += "    } since your last visit.\n";
      out += "    .title = Inbox of { $user }\n";
    } else if (i % 3 == 1) {
      out += id + " = " + tag + " the settings page shows { -brand } options for { $name }.\n";
      out += "    .aria-label = Settings\n";
    } else {
      out += "# A plain label.\n";
      out += id + " = " + tag + " Save your changes before you leave this page\n";
    }
    out += "\n";
  }
  out += "-brand = Velto\n";
  out.shrink_to_fit();  // a source read from a file has no spare capacity
  return out;
}

CompileRequest generate_request() {
  CompileRequest request;
  request.schema_version = 1;
  request.active_locales = {"en", "de", "fr"};
  request.fallbacks = {{"de", {"en"}}, {"fr", {"en"}}};
  request.packages.push_back({"app", "en", {}});
  request.formats.number["plain"] = velto::i18n::NumberProfile{};
  for (int c = 0; c < kCatalogs; ++c) {
    CatalogSpec spec;
    spec.locale = kLocales[c % 3];
    spec.layer = c % 2 == 0 ? "base" : "app";
    spec.package = "app";
    spec.precedence = c / 6;
    spec.path = "app/" + spec.locale + "/" + spec.layer + "-" + std::to_string(c) + ".ftl";
    spec.source = generate_catalog(c, kLocales[c % 3]);
    request.catalogs.push_back(std::move(spec));
  }
  return request;
}

// Peak resident set of this process so far, in bytes (Linux reports KiB).
double peak_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// Bytes the allocator has handed out and not taken back.
double heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// What stays after one cold compile: the result, then the cache's parses.
void print_retained(const CompileRequest& request, double input_bytes) {
  const double base = heap_in_use();
  velto::i18n::CompilerCache cache;
  std::optional<velto::i18n::I18nResult<velto::i18n::CompileResult>> result;
  result.emplace(velto::i18n::compile_catalog_graph(cache, CompileRequest(request)));
  if (!result->ok()) return;
  const double with_both = heap_in_use();
  result.reset();
  const double with_cache = heap_in_use();
  std::printf("  kept after the compile: result %.1f MB (%.1f x), cache %.1f MB (%.1f x)\n",
              (with_both - with_cache) / (1024.0 * 1024.0), (with_both - with_cache) / input_bytes,
              (with_cache - base) / (1024.0 * 1024.0), (with_cache - base) / input_bytes);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// en and de catalogs of `messages` messages in sections of 50: each message
// references the next ten of its section, uses $count and the section's
// term; every tenth one declares $count.
CompileRequest dense_request(int messages) {
  CompileRequest request;
  request.schema_version = 1;
  request.active_locales = {"en", "de"};
  request.fallbacks = {{"de", {"en"}}};
  request.packages.push_back({"app", "en", {}});
  request.formats.number["plain"] = velto::i18n::NumberProfile{};
  for (const char* locale : {"en", "de"}) {
    std::string source;
    source.reserve(static_cast<std::size_t>(messages) * 200);
    const bool english = std::string(locale) == "en";
    for (int i = 0; i < messages; ++i) {
      const int section_end = (i / 50 + 1) * 50;
      if (english) source += "# @param {int} $count - items in the list\n";
      source += "m" + std::to_string(i) + " = " + locale + " { NUMBER($count, profile: \"plain\") } { -brand }";
      for (int j = i + 1; j <= i + 10 && j < section_end && j < messages; ++j) source += " { m" + std::to_string(j) + " }";
      source += "\n";
    }
    source += "-brand = Velto\n";
    CatalogSpec spec;
    spec.locale = locale;
    spec.layer = "base";
    spec.package = "app";
    spec.path = std::string("app/") + locale + ".ftl";
    spec.source = std::move(source);
    request.catalogs.push_back(std::move(spec));
  }
  return request;
}

// Best of three cold compiles, in seconds; negative when the compile fails.
double best_cold_compile(const CompileRequest& request, const char* what) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    velto::i18n::CompilerCache cache;
    CompileRequest copy = request;
    const auto start = std::chrono::steady_clock::now();
    auto result = velto::i18n::compile_catalog_graph(cache, std::move(copy));
    const double elapsed = seconds_since(start);
    if (!result.ok()) {
      std::cerr << what << " compile failed: " << result.error().code << " " << result.error().message << "\n";
      return -1;
    }
    if (elapsed < best) best = elapsed;
  }
  return best;
}

// One English catalog where m_i = { m_(i+1) }{ m_(i+1) }: 2^levels paths
// through the references, which the graph walks must not follow one by one.
CompileRequest doubling_request(int levels, bool slot) {
  std::string source;
  for (int i = 0; i < levels; ++i) {
    source += "m" + std::to_string(i) + " = { m" + std::to_string(i + 1) + " }{ m" + std::to_string(i + 1) + " }\n";
  }
  if (slot) source += "# @param {Slot} $slot\n";
  source += "m" + std::to_string(levels) + " = { $slot }\n";
  CompileRequest request;
  request.schema_version = 1;
  request.active_locales = {"en"};
  request.packages.push_back({"app", "en", {}});
  CatalogSpec spec;
  spec.locale = "en";
  spec.layer = "base";
  spec.package = "app";
  spec.path = "app/en.ftl";
  spec.source = std::move(source);
  request.catalogs.push_back(std::move(spec));
  return request;
}

void print_stats(const char* label, const velto::i18n::CompileStats& s) {
  std::printf("  %s counters: parsed %llu, reused %llu, invalidated %llu, evicted %llu\n", label,
              static_cast<unsigned long long>(s.parsed_catalogs), static_cast<unsigned long long>(s.reused_catalogs),
              static_cast<unsigned long long>(s.invalidated_catalogs),
              static_cast<unsigned long long>(s.evicted_catalogs));
}

}  // namespace

// The first cold compile alone: peak, what stays, and the output check.
int memory_only(const CompileRequest& request, double bytes) {
  const double rss_before = peak_rss_bytes();
  std::string revision, digest;
  {
    velto::i18n::CompilerCache cache;
    CompileRequest copy = request;
    auto result = velto::i18n::compile_catalog_graph(cache, std::move(copy));
    if (!result.ok()) {
      std::cerr << "compile failed: " << result.error().code << " " << result.error().message << "\n";
      return 1;
    }
    const double rss = peak_rss_bytes();
    std::printf("peak RSS of one cold compile: %.1f MB (%.1f MB before compiling) = %.1f x the %.2f MB input\n",
                rss / (1024.0 * 1024.0), rss_before / (1024.0 * 1024.0), rss / bytes, bytes / (1024.0 * 1024.0));
    revision = result.value().revision;
    digest = velto::crypto::sha256_hex(velto::i18n::write_compile_result(result.value()));
  }
  print_retained(request, bytes);
  std::printf("output check: revision %s, result JSON sha256 %s\n", revision.c_str(), digest.c_str());
  return 0;
}

int main(int argc, char** argv) {
  const std::string python = argc > 1 ? argv[1] : "python3";
  const CompileRequest request = generate_request();
  std::size_t bytes = 0;
  for (const CatalogSpec& spec : request.catalogs) bytes += spec.source.size();
  if (python == "--memory") return memory_only(request, static_cast<double>(bytes));
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  const double messages = static_cast<double>(kCatalogs) * kMessages;
  const double rss_before = peak_rss_bytes();

  // Cold: a new cache each run. Warm: the cache of a compile of the same
  // request, then one catalog edited. The request copy is made outside the
  // timed part.
  double cold = 1e9, warm = 1e9;
  velto::i18n::CompileStats cold_stats, warm_stats;
  std::size_t artifact_bytes = 0, source_maps = 0;
  double rss_cold = 0;
  for (int run = 0; run < 5; ++run) {
    velto::i18n::CompilerCache cache;
    CompileRequest copy = request;
    auto start = std::chrono::steady_clock::now();
    auto first = velto::i18n::compile_catalog_graph(cache, std::move(copy));
    const double t_cold = seconds_since(start);
    if (!first.ok()) {
      std::cerr << "compile failed: " << first.error().code << " " << first.error().message << "\n";
      return 1;
    }
    if (run == 0) rss_cold = peak_rss_bytes();
    cold_stats = first.value().stats;
    artifact_bytes = 0;
    for (const auto& [locale, text] : first.value().artifacts) artifact_bytes += text.size();
    source_maps = first.value().source_maps.size();
    CompileRequest edited = request;
    edited.catalogs[7].source += "\nadded-message = one more\n";
    start = std::chrono::steady_clock::now();
    auto second = velto::i18n::compile_catalog_graph(cache, std::move(edited));
    const double t_warm = seconds_since(start);
    if (!second.ok()) {
      std::cerr << "warm compile failed: " << second.error().message << "\n";
      return 1;
    }
    warm_stats = second.value().stats;
    if (t_cold < cold) cold = t_cold;
    if (t_warm < warm) warm = t_warm;
  }
  std::printf("project: %d catalogs, %.2f MB, %.0f messages\n", kCatalogs, mb, messages);
  std::printf("velto cold compile: %8.2f ms  %8.1f MB/s  %10.0f messages/s\n", cold * 1e3, mb / cold,
              messages / cold);
  print_stats("cold", cold_stats);
  std::printf("velto warm compile: %8.2f ms  %8.1f MB/s  %10.0f messages/s  (one catalog edited)\n", warm * 1e3,
              mb / warm, messages / warm);
  print_stats("warm", warm_stats);
  std::printf("  output: %llu linked outputs, %.2f MB of artifact text, %zu source-map entries\n",
              static_cast<unsigned long long>(cold_stats.linked_outputs), artifact_bytes / (1024.0 * 1024.0),
              source_maps);
  const double rss = peak_rss_bytes();
  std::printf("peak RSS of one cold compile: %.1f MB (%.1f MB before compiling) = %.1f x the %.2f MB input\n",
              rss_cold / (1024.0 * 1024.0), rss_before / (1024.0 * 1024.0), rss_cold / static_cast<double>(bytes), mb);
  std::printf("peak RSS over all runs: %.1f MB = %.1f x the input\n", rss / (1024.0 * 1024.0),
              rss / static_cast<double>(bytes));
  print_retained(request, static_cast<double>(bytes));

  const int dense = 5000;
  const double small = best_cold_compile(dense_request(dense), "dense");
  const double large = best_cold_compile(dense_request(4 * dense), "dense");
  if (small < 0 || large < 0) return 1;
  std::printf("dense references (10 per message), en+de: %d messages %8.2f ms, %d messages %8.2f ms\n", dense,
              small * 1e3, 4 * dense, large * 1e3);
  std::printf("ratio: 4n / n compile time is %.2f (linear: 4)\n", large / small);

  const double doubling40 = best_cold_compile(doubling_request(40, false), "doubling chain");
  const double doubling70 = best_cold_compile(doubling_request(70, true), "doubling chain");
  if (doubling40 < 0 || doubling70 < 0) return 1;
  // A walk of every path would take hours: milliseconds here mean the walks remember.
  std::printf("doubling reference chains: 2^40 paths %8.3f ms, 2^70 paths with a Slot %8.3f ms\n",
              doubling40 * 1e3, doubling70 * 1e3);

  {
    velto::i18n::CompilerCache cache;
    auto result = velto::i18n::compile_catalog_graph(cache, CompileRequest(request));
    if (!result.ok()) return 1;
    std::printf("output check: revision %s, result JSON sha256 %s\n", result.value().revision.c_str(),
                velto::crypto::sha256_hex(velto::i18n::write_compile_result(result.value())).c_str());
  }

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velto_compiler_bench";
  std::filesystem::create_directories(dir);
  for (int c = 0; c < kCatalogs; ++c) {
    std::ofstream(dir / (std::to_string(c) + ".ftl"), std::ios::binary) << request.catalogs[c].source;
  }
  const std::string command =
      python +
      " -c \"import sys,os,time; from fluent.syntax import FluentParser; d=sys.argv[1]; "
      "ts=[open(os.path.join(d,f),encoding='utf-8').read() for f in sorted(os.listdir(d))]; "
      "p=FluentParser(with_spans=True); best=1e9\n"
      "for _ in range(1):\n s=time.perf_counter(); rs=[p.parse(t) for t in ts]; best=min(best,time.perf_counter()-s)\n"
      "print(best, sum(type(x).__name__=='Junk' for r in rs for x in r.body))\" " +
      dir.string() + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  double theirs = 0;
  int junk = 0;
  const bool ran = pipe && std::fscanf(pipe, "%lf %d", &theirs, &junk) == 2;
  if (pipe) pclose(pipe);
  std::filesystem::remove_all(dir);
  if (!ran) {
    std::printf("fluent.syntax: not available through %s (pass a python with fluent.syntax installed)\n",
                python.c_str());
    return 0;
  }
  std::printf("fluent.syntax parse only: %8.2f ms  %8.1f MB/s  (%d junk)\n", theirs * 1e3, mb / theirs, junk);
  std::printf("ratio: velto cold compile is %.1fx faster than the fluent.syntax parse alone (goal 20x)\n",
              theirs / cold);
  std::printf("ratio: velto warm compile is %.1fx faster than the fluent.syntax parse alone\n", theirs / warm);
  return 0;
}
