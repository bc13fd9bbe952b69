// Reads length-prefixed expressions from stdin and reports, for each, what
// the front end makes of it, in a form the CPython comparison script reads.
//
// Input record:  <byte length>\n<bytes>
// Output record: one block per input, lines separated by \n:
//   P <0|1>                       parse of the text as one expression
//   N <start> <end> ...           Name loads of that parse (when it succeeded)
//   W <0|1>                       parse of "(\n" + text + "\n)"
//   T <0|1> <start> <end> ...     sandbox rewrite: ok and free reads
//   G <length>\n<generated text>  safe_eval output (when the rewrite succeeded)
//   M <length>\n<message>         message of the first failure
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "pyast/parser.h"
#include "safe_eval/safe_eval.h"

using namespace velto;

namespace {

void name_loads(pyast::Expr* e, bool store, std::vector<std::pair<unsigned, unsigned>>& out) {
  if (e->kind == pyast::ExprKind::Name) {
    if (!store) out.emplace_back(e->start, e->end);
    return;
  }
  if (e->kind == pyast::ExprKind::NamedExpr) {
    name_loads(pyast::as<pyast::NamedExpr>(e)->value, false, out);
    return;
  }
  if (e->kind == pyast::ExprKind::ListComp || e->kind == pyast::ExprKind::SetComp ||
      e->kind == pyast::ExprKind::GeneratorExp || e->kind == pyast::ExprKind::DictComp) {
    auto* c = pyast::as<pyast::Comp>(e);
    name_loads(c->elt, false, out);
    if (c->value) name_loads(c->value, false, out);
    for (auto* g : c->generators) {
      name_loads(g->target, true, out);
      name_loads(g->iter, false, out);
      for (auto* i : g->ifs) name_loads(i, false, out);
    }
    return;
  }
  // Inside a store target only the top-level names are stores: a.b and a[i]
  // read a (and i).
  bool child_store = store && (e->kind == pyast::ExprKind::Tuple || e->kind == pyast::ExprKind::List ||
                               e->kind == pyast::ExprKind::Starred);
  pyast::for_each_child(e, [&](pyast::Expr*& c) { name_loads(c, child_store, out); });
}

void block(const char* tag, const std::string& text) { std::cout << tag << ' ' << text.size() << '\n' << text << '\n'; }

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::size_t pos = 0;
  while (pos < input.size()) {
    std::size_t nl = input.find('\n', pos);
    if (nl == std::string::npos) break;
    std::size_t len = std::stoul(input.substr(pos, nl - pos));
    std::string text = input.substr(nl + 1, len);
    pos = nl + 1 + len;

    std::string first_error;
    auto p = pyast::parse_expression(text);
    std::cout << "P " << (p.ok ? 1 : 0) << '\n';
    if (p.ok) {
      std::vector<std::pair<unsigned, unsigned>> names;
      name_loads(p.parsed.body, false, names);
      std::sort(names.begin(), names.end());
      std::cout << 'N';
      for (auto [s, e] : names) std::cout << ' ' << s << ' ' << e;
      std::cout << '\n';
    } else {
      first_error = p.error.display();
    }
    auto w = pyast::parse_expression("(\n" + text + "\n)");
    std::cout << "W " << (w.ok ? 1 : 0) << '\n';
    auto t = safe_eval::transform_expression(text);
    std::cout << "T " << (t.ok ? 1 : 0);
    if (t.ok) {
      for (auto& u : t.output.used_variables) std::cout << ' ' << u.start_index << ' ' << u.end_index;
    } else if (first_error.empty()) {
      first_error = t.error;
    }
    std::cout << '\n';
    if (t.ok) block("G", safe_eval::safe_eval(text).text);
    block("M", first_error);
  }
  return 0;
}
