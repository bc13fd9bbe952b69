// Checks a generated 5 MB catalog (10,000 messages with selects, placeables,
// attributes and comments) and prints MB/s; then times the fluent.syntax
// parser on the same text through Python, side by side.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "fluent/parser.h"
#include "i18n/catalog/catalog_check.h"

namespace {

// Every message has the same shape and differs only in its number, so size grows linearly with
// `messages`. The text covers section headings, parameter comments, a select with a default
// variant, function calls, a string literal and attributes.
std::string generate_catalog(std::size_t messages) {
  std::string out;
  out.reserve(messages * 520);
  out += "### Generated catalog for the check benchmark.\n\n";
  for (std::size_t i = 0; i < messages; ++i) {
    const std::string n = std::to_string(i);
    if (i % 500 == 0) out += "## Section " + n + "\n\n";
    out += "# Inbox summary, variant " + n + ".\n";
    out += "# @param {int} $count - how many messages are waiting\n";
    out += "# @param {str} $user - display name of the reader\n";
    out += "inbox-summary-" + n + " = Hello { $user }, you have { $count ->\n";
    out += "        [0] no new messages in { -brand }\n";
    out += "        [one] one new message in { -brand }\n";
    out += "       *[other] { NUMBER($count, minimumFractionDigits: 0) } new messages waiting\n";
    out += "    } since your last visit. See { settings-link }.\n";
    // The C++ escape puts one backslash in the catalog, which Fluent text takes as a plain
    // character; escapes count only inside string literals.
    out += "    .title = Inbox for { $user } \\ summary number " + n + "\n";
    out += "    .aria-label = { \"Unread\" } updated { DATETIME($when, month: \"long\") }\n";
    out += "\n";
  }
  // Each message refers to these two entries, so both must be defined; they come last, which makes
  // every reference a forward one.
  out += "-brand = Velto\nsettings-link = settings\n";
  return out;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string python = argc > 1 ? argv[1] : "python3";
  const std::string source = generate_catalog(10000);
  const double mb = static_cast<double>(source.size()) / (1024.0 * 1024.0);

  // Warm up once, then take the best of a few runs.
  double best = 1e9;
  std::size_t messages = 0;
  // Run 0 is checked for failure but not timed into `best`, leaving the best of five.
  for (int run = 0; run < 6; ++run) {
    const auto start = std::chrono::steady_clock::now();
    auto result = velto::i18n::check_catalog_source("bench.ftl", source);
    // Taken before the result is inspected, so only the check itself is measured.
    const double t = seconds_since(start);
    if (!result.ok()) {
      std::cerr << "catalog check failed: " << result.error().message << "\n";
      return 1;
    }
    messages = result.value().messages.size();
    if (run > 0 && t < best) best = t;
  }
  std::printf("catalog: %.2f MB, %zu messages\n", mb, messages);
  std::printf("velto check_catalog_source: %8.2f ms  %8.1f MB/s\n", best * 1e3, mb / best);

  const std::string path = "/tmp/velto_fluent_bench.ftl";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before Python opens it. Binary mode keeps the bytes identical to `source`.
  std::ofstream(path, std::ios::binary) << source;
  // Python times a single parse, leaving out its startup, the import and the file read, then
  // prints the seconds and the junk count.
  const std::string command = python +
                              " -c \"import sys,time; from fluent.syntax import FluentParser; "
                              "t=open(sys.argv[1],encoding='utf-8').read(); p=FluentParser(with_spans=True); "
                              "s=time.perf_counter(); r=p.parse(t); e=time.perf_counter()-s; "
                              "j=sum(type(x).__name__=='Junk' for x in r.body); print(e, j)\" " +
                              path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  double theirs = 0;
  int junk = 0;
  // A missing interpreter or module prints nothing to stdout, so fewer than two values are read
  // and `ran` is false.
  const bool ran = pipe && std::fscanf(pipe, "%lf %d", &theirs, &junk) == 2;
  if (pipe) pclose(pipe);
  if (!std::getenv("VELTO_BENCH_KEEP")) std::remove(path.c_str());
  if (!ran) {
    std::printf("fluent.syntax: not available through %s (pass a python with fluent.syntax installed)\n",
                python.c_str());
    // The comparison is optional: velto's own figures are already printed, so this still counts as
    // success.
    return 0;
  }
  std::printf("fluent.syntax FluentParser:  %8.2f ms  %8.1f MB/s  (%d junk)\n", theirs * 1e3, mb / theirs, junk);
  // Both times are for the same text, so 0.5 s against 0.01 s prints 50.0x.
  std::printf("ratio: velto is %.1fx faster\n", theirs / best);
  return 0;
}
