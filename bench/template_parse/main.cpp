// Milliseconds per parse of each text given, and MB/s, parsed one after
// another through one remembering provider as the formatter's passes are
// (a fresh provider per round), and through the plain Python provider.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "template_parser/lang/remembering_provider.h"
#include "template_parser/parser/build_template.h"

namespace {

using namespace velto::template_parser;
using Clock = std::chrono::steady_clock;

std::string read_file(const char* path) {
  // Binary mode keeps line endings as they are, so sizes and MB/s count the bytes on disk. A file
  // that cannot be opened yields an empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE... [--rounds N] [--no-plain]\n", argv[0]);
    return 2;
  }
  int rounds = 7;
  bool with_plain = true;
  std::vector<std::string> texts;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    // The option takes the next argument as its value and steps over it. As the last argument it
    // has no value and is treated as a file name.
    if (std::string(argv[i]) == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
      continue;
    }
    if (std::string(argv[i]) == "--no-plain") {
      with_plain = false;
      continue;
    }
    texts.push_back(read_file(argv[i]));
    const std::string path = argv[i];
    // Without a slash, find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // kept; dir/a.txt becomes a.txt.
    names.push_back(path.substr(path.find_last_of('/') + 1));
  }
  std::vector<double> remembering(texts.size(), 1e9), plain(texts.size(), 1e9);
  for (int round = 0; round < rounds; ++round) {
    // Nothing remembered carries over from one round to the next. Within a round the texts share
    // the provider, so the order of the files can affect their times.
    const auto provider = lang::remembering_python_provider();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const auto start = Clock::now();
      auto parsed = parse_template_with(texts[i], provider);
      // The time is taken before the check and before parsed is destroyed, so neither counts.
      const double s = std::chrono::duration<double>(Clock::now() - start).count();
      if (!parsed.ok()) {
        std::fprintf(stderr, "%s does not parse\n", names[i].c_str());
        return 1;
      }
      remembering[i] = std::min(remembering[i], s);
    }
    // A failed parse above ends the program, so this loop starts only after every text has parsed
    // in this round.
    for (std::size_t i = 0; i < texts.size() && with_plain; ++i) {
      const auto start = Clock::now();
      auto parsed = parse_template(texts[i]);
      plain[i] = std::min(plain[i], std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // A megabyte is 1e6 bytes here, and the best times are in seconds.
    const double mb = static_cast<double>(texts[i].size()) / 1e6;
    std::printf("%-16s %6.2f MB  remembering %7.2f ms %6.1f MB/s", names[i].c_str(), mb, remembering[i] * 1e3,
                mb / remembering[i]);
    if (with_plain) std::printf("  plain %7.2f ms %6.1f MB/s", plain[i] * 1e3, mb / plain[i]);
    std::printf("\n");
  }
  return 0;
}
