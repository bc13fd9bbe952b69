// The passes of one formatting run over a template file, timed one by one:
// the source's parse, the first plan, then for each pass its parse and the
// rest (edits, apply, plan), with the share of the run each takes. One
// thread, no verification: where the time of a run goes, not its total.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "template_formatter/format_passes.h"
#include "template_parser/parser/build_template.h"

namespace tf = velto::template_formatter;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Phase {
  std::string name;
  double ms = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TEMPLATE [RUNS]\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream read;
  read << file.rdbuf();
  const std::string source = read.str();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  for (int run = 0; run < runs; ++run) {
    std::vector<Phase> phases;
    const auto provider = tf::pass_text_provider();
    auto start = Clock::now();
    auto parsed = velto::template_parser::parse_template_with(source, provider);
    phases.push_back({"parse", ms_since(start)});
    if (!parsed.ok()) {
      std::fprintf(stderr, "the template does not parse\n");
      return 1;
    }
    tf::FormatRun passes;
    start = Clock::now();
    if (auto failed = passes.begin(source, parsed.value())) {
      std::fprintf(stderr, "refused: %s\n", failed->message.c_str());
      return 1;
    }
    phases.push_back({"plan", ms_since(start)});
    double parse_ms = 0;
    const tf::PassParser parse_inner = tf::pass_text_parser(provider);
    const tf::PassParser parse = [&](const std::string& text) {
      const auto parse_start = Clock::now();
      auto tree = parse_inner(text);
      parse_ms = ms_since(parse_start);
      return tree;
    };
    for (int pass = 1; !passes.done(); ++pass) {
      parse_ms = 0;
      start = Clock::now();
      if (auto failed = passes.step(parse)) {
        std::fprintf(stderr, "refused: %s\n", failed->message.c_str());
        return 1;
      }
      const double step_ms = ms_since(start);
      if (parse_ms > 0) phases.push_back({"p" + std::to_string(pass) + " parse", parse_ms});
      phases.push_back({"p" + std::to_string(pass) + " rest", step_ms - parse_ms});
    }
    double total = 0;
    for (const Phase& p : phases) total += p.ms;
    std::printf("run %d: %.1f ms for %zu bytes (%.2f MB/s)\n", run + 1, total, source.size(),
                source.size() / 1e3 / total);
    for (const Phase& p : phases) std::printf("  %-10s %7.1f ms %5.1f%%\n", p.name.c_str(), p.ms, 100 * p.ms / total);
  }
  return 0;
}
