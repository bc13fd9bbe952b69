// Reads expressions from stdin and formats each through the template
// formatter's Python bridge. Input records: "<budget> <newline> <length>\n"
// followed by <length> bytes of expression (newline: lf, crlf or cr).
// Output records: "ok <length>\n" or "refused <length>\n", then the text.
// With --time, prints only the total formatting time in seconds.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "template_formatter/python/python_expression.h"

namespace {

struct Record {
  unsigned budget;
  std::string newline;
  std::string text;
};

bool read_records(std::istream& in, std::vector<Record>& out) {
  std::string header;
  while (std::getline(in, header)) {
    if (header.empty()) continue;
    std::istringstream h(header);
    Record r;
    std::string nl;
    std::size_t length = 0;
    if (!(h >> r.budget >> nl >> length)) return false;
    r.newline = nl == "crlf" ? "\r\n" : nl == "cr" ? "\r" : "\n";
    r.text.resize(length);
    if (length && !in.read(r.text.data(), static_cast<std::streamsize>(length))) return false;
    out.push_back(std::move(r));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool timing = argc > 1 && std::string(argv[1]) == "--time";
  std::ios::sync_with_stdio(false);
  std::vector<Record> records;
  if (!read_records(std::cin, records)) {
    std::fprintf(stderr, "bad input record\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  std::vector<velto::template_formatter::PythonFormatResult> results;
  results.reserve(records.size());
  for (const Record& r : records) {
    results.push_back(velto::template_formatter::format_python_expression(r.text, r.budget, r.newline));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (timing) {
    std::printf("%.6f\n", seconds);
    return 0;
  }
  std::string out;
  for (const auto& res : results) {
    const std::string& body = res.ok ? res.text : res.refusal;
    out += (res.ok ? "ok " : "refused ") + std::to_string(body.size()) + "\n";
    out += body;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
