// The contract projection of a template file three ways, each the best of
// some runs on one thread: built whole then encoded, encoded as it is
// walked, and compared as it is walked with an encoding; with the ratio of
// each to the first. Each run has a fresh memo of Python fragments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "template_formatter/document_projection.h"
#include "template_formatter/projection_encoding.h"
#include "template_parser/parser/build_template.h"

namespace tf = velto::template_formatter;
using Clock = std::chrono::steady_clock;

namespace {

double best_ms(int runs, const std::function<void()>& fn) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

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
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  auto parsed = velto::template_parser::parse_template(source);
  if (!parsed.ok()) {
    std::fprintf(stderr, "the template does not parse\n");
    return 1;
  }
  const auto& tree = parsed.value();
  auto encoded = tf::encode_document(source, tree);
  if (!encoded.ok()) {
    std::fprintf(stderr, "no projection: %s\n", encoded.error().display().c_str());
    return 1;
  }
  const double whole = best_ms(runs, [&] {
    tf::PythonProjectionMemo memo;
    auto p = tf::project_document(source, tree, &memo);
    if (p.ok()) std::string bytes = tf::encode_projection(p.value());
  });
  const double streamed = best_ms(runs, [&] {
    tf::PythonProjectionMemo memo;
    auto e = tf::encode_document(source, tree, &memo);
  });
  const double compared = best_ms(runs, [&] {
    tf::PythonProjectionMemo memo;
    auto same = tf::document_encodes_as(source, tree, encoded.value(), &memo);
  });
  std::printf("%zu bytes, encoding %zu bytes\n", source.size(), encoded.value().size());
  std::printf("built whole, encoded   %9.1f ms  1.00\n", whole);
  std::printf("encoded as walked      %9.1f ms  %.2f\n", streamed, streamed / whole);
  std::printf("compared as walked     %9.1f ms  %.2f\n", compared, compared / whole);
  return 0;
}
