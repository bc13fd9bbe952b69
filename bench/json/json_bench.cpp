// Reads and writes a ~10 MB format-registry document and prints MB/s for
// the registry reader, the bare syntax pass and the writer.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <string>

#include "i18n/registry/registry_json.h"
#include "json/reader.h"

namespace {

using velto::i18n::FormatRegistrySpec;

std::string make_document(std::size_t target_bytes) {
  std::string doc = "{";
  const char* kinds[] = {"date", "datetime", "list", "unit", "number"};
  std::size_t per_kind = 0;
  // Rough size of one profile, to spread the bytes over the kinds.
  per_kind = target_bytes / 5 / 75;
  for (int k = 0; k < 5; ++k) {
    if (k) doc += ',';
    doc += '"';
    doc += kinds[k];
    doc += "\":{";
    for (std::size_t i = 0; i < per_kind; ++i) {
      if (i) doc += ',';
      char name[32];
      std::snprintf(name, sizeof name, "\"profile_%07zu\":", i);  // name order, as written registries are
      doc += name;
      switch (k) {
        case 0:
          doc += "{\"length\":\"medium\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":" +
                 std::to_string(1900 + i % 100) + "}}";
          break;
        case 1:
          doc += "{\"length\":\"long\",\"time_zone_name\":\"short\",\"input\":{\"mode\":\"strict_text\","
                 "\"two_digit_year_start\":null}}";
          break;
        case 2: doc += "{\"kind\":\"or\",\"length\":\"narrow\"}"; break;
        case 3: doc += "{\"width\":{\"short\":null}}"; break;
        default: doc += "{\"input\":{\"notation\":\"decimal_or_scientific\"}}"; break;
      }
    }
    doc += '}';
  }
  doc += '}';
  return doc;
}

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Best of `runs`, by the CPU time of this thread: on a shared machine the
// wall clock also counts the time spent waiting for a core.
template <class Fn>
double best_seconds(int runs, Fn&& fn) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const double t0 = thread_cpu_seconds();
    fn();
    best = std::min(best, thread_cpu_seconds() - t0);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("throughput by thread CPU time, best of several runs\n");
  // An optional argument picks one phase ("read", "skip", "write") for profiling.
  const std::string only = argc > 1 ? argv[1] : "";
  const int runs = only.empty() ? 5 : 20;
  const std::string doc = make_document(10u << 20);
  const double mb = static_cast<double>(doc.size()) / 1e6;
  FormatRegistrySpec registry;
  bool ok = true;
  // Reading builds a fresh registry each run; dropping the previous one is
  // not part of reading, so it happens outside the timed part.
  double read_s = 1e9;
  for (int i = 0; i < (only.empty() || only == "read" ? runs : 1); ++i) {
    FormatRegistrySpec fresh;
    const double t0 = thread_cpu_seconds();
    velto::json::Reader r(doc);
    ok = velto::i18n::read_format_registry(r, fresh) && r.finish_document() && ok;
    read_s = std::min(read_s, thread_cpu_seconds() - t0);
    std::swap(registry, fresh);
  }
  const double skip_s = best_seconds(only.empty() || only == "skip" ? runs : 1, [&] {
    velto::json::Reader r(doc);
    ok = r.skip_value() && r.finish_document() && ok;
  });
  std::string written;
  const double write_s = best_seconds(only.empty() || only == "write" ? runs : 1, [&] { written = velto::i18n::write_format_registry_json(registry); });
  if (!ok) {
    std::fprintf(stderr, "reading failed\n");
    return 1;
  }
  const double out_mb = static_cast<double>(written.size()) / 1e6;
  std::printf("document: %.1f MB in, %.1f MB written\n", mb, out_mb);
  std::printf("registry read : %8.1f MB/s  (goal 200, ratio %.2fx)\n", mb / read_s, mb / read_s / 200.0);
  std::printf("syntax pass   : %8.1f MB/s  (ratio to registry read %.2fx)\n", mb / skip_s, read_s / skip_s);
  std::printf("registry write: %8.1f MB/s  (goal 400, ratio %.2fx)\n", out_mb / write_s, out_mb / write_s / 400.0);
  return 0;
}
