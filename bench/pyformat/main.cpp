// Reads expressions from stdin and formats each through the template
// formatter's Python bridge. Input records: "<budget> <newline> <length>\n"
// followed by <length> bytes of expression (newline: lf, crlf or cr).
// Output records: "ok <length>\n" or "refused <length>\n", then the text.
// With --time, prints only the total formatting time in seconds. With
// --check-wrapper, compares the wrapper parse made from each expression's
// own parse with a real parse of the wrapper and prints the differences.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pyast/ast_children.h"
#include "pyast/fragment.h"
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

// Kind, range and tuple form of every node, in walk order.
std::string tree_shape(const velto::pyast::Expr* root) {
  using namespace velto::pyast;
  std::string out;
  std::vector<Expr*> work{const_cast<Expr*>(root)};
  while (!work.empty()) {
    Expr* e = work.back();
    work.pop_back();
    out += std::to_string(static_cast<int>(e->kind)) + "@" + std::to_string(e->start) + "-" + std::to_string(e->end);
    if (e->kind == ExprKind::Tuple) out += as<Sequence>(e)->parenthesized ? "p" : "u";
    if (e->kind == ExprKind::Call) {
      for (Keyword* k : as<Call>(e)->keywords) out += "k" + std::to_string(k->start) + "-" + std::to_string(k->end);
    }
    out += ' ';
    for_each_child(e, [&](Expr*& c) { work.push_back(c); });
  }
  return out;
}

int check_wrappers(const std::vector<Record>& records) {
  using namespace velto;
  int bad = 0, made = 0;
  for (const Record& r : records) {
    std::string wrapper = "x((" + r.newline + r.text + r.newline + "))" + r.newline;
    pyast::ParseOutcome fragment = pyast::parse_fragment(r.text);
    if (!fragment.ok) continue;
    std::optional<pyast::ParsedSource> synth{std::in_place};
    if (!template_formatter::wrapper_from_fragment(fragment.parsed, r.text, wrapper, r.newline.size(), *synth)) continue;
    pyast::ParseOutcome real = pyast::parse_module(wrapper);
    ++made;
    bool same = real.ok && real.parsed.tokens.size() == synth->tokens.size();
    for (std::size_t i = 0; same && i < synth->tokens.size(); ++i) {
      const auto& a = real.parsed.tokens[i];
      const auto& b = synth->tokens[i];
      same = a.kind == b.kind && a.op == b.op && a.start == b.start && a.end == b.end;
    }
    same = same && real.parsed.statements.size() == 1 &&
           tree_shape(real.parsed.statements[0]) == tree_shape(synth->statements[0]);
    if (!same && ++bad <= 10) std::fprintf(stderr, "differs: %s\n", r.text.c_str());
  }
  std::printf("wrappers made: %d, differing: %d\n", made, bad);
  return bad ? 1 : 0;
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
  if (argc > 1 && std::string(argv[1]) == "--check-wrapper") return check_wrappers(records);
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
