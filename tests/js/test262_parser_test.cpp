// The ECMAScript parser conformance suite, parsed with the module goal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "js/parser.h"
#include "js/property_key.h"
#include "js/scope.h"

namespace velto::js {
namespace {

namespace fs = std::filesystem;

// VELTO_TESTDATA names the folder that holds the suite; without it, the
// shared folder beside the checkout (where CI has it).
fs::path testdata_dir() {
  const char* d = std::getenv("VELTO_TESTDATA");
  // A variable that is set but empty counts as unset, so it cannot lead to a path relative to the
  // current folder.
  return d && *d ? fs::path(d) : fs::path(VELTO_DEFAULT_TESTDATA);
}

fs::path suite_dir() { return testdata_dir() / "test262-parser-tests"; }

// Without the suite's folder every test here skips with this message (ctest
// matches it to list them as skipped); a folder that is there but lacks a
// part fails instead.
std::string missing_suite() {
  return "parser conformance suite not found at " + suite_dir().string() +
         " (set VELTO_TESTDATA to the folder that holds test262-parser-tests)";
}

bool suite_missing() { return !fs::is_directory(suite_dir()); }

std::string read_file(const fs::path& p) {
  // Binary mode keeps line endings as they are on disk, on every platform. A file that cannot be
  // opened reads as empty text, without an error of its own.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> files_in(const char* sub) {
  std::vector<fs::path> out;
  fs::path dir = suite_dir() / sub;
  // A missing folder gives an empty list instead of an exception. Callers must check for that, or
  // their loops would pass without having tested anything.
  if (!fs::exists(dir)) return out;
  // extension() looks at the last dot only, so names ending in .module.js are collected as well.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".js") out.push_back(e.path());
  // Directory order is unspecified; sorting keeps the printed lists the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

// Applies both stages, as a program with an early error may still parse. With keep, the tree is
// handed over even when the program is refused, so the caller can read its error. The tree points
// into src, so a caller that keeps the tree must keep the text alive too; without keep, a
// temporary will do, since the tree ends here.
bool accepted(const std::string& src, std::unique_ptr<Tree>* keep = nullptr) {
  auto tree = parse_module(src);
  bool ok = !tree->failed && !analyze_scopes(*tree).error;
  if (keep) *keep = std::move(tree);
  return ok;
}

// Collects the operands of nested comma expressions from left to right, looking through
// parentheses: a, (b, c) and (a, b), c both give a, b, c. Anything else is a single operand.
void flatten_sequence(const Node* n, std::vector<const Node*>& out) {
  n = skip_parens(n);
  if (n->kind != Kind::SequenceExpression) {
    out.push_back(n);
    return;
  }
  for (std::uint32_t i = 0; i < n->count; ++i) flatten_sequence(n->kids[i], out);
}

// The node kinds whose first kid is a property key; same_tree() relies on that position.
bool has_key(const Node* n) {
  return n->kind == Kind::Property || n->kind == Kind::MethodDefinition || n->kind == Kind::PropertyDefinition;
}

// Structural equality apart from grouping parentheses, positions and the
// spelling of property keys and numbers.
bool same_tree(const Node* a, const Node* b) {
  a = skip_parens(a);
  b = skip_parens(b);
  // A kid may be absent. Two absent ones match, but one absent and one present do not.
  if (!a || !b) return a == b;
  // This has to come before the comparison of counts: a, (b, c) has two kids and a, b, c has
  // three, yet both flatten to the same three operands.
  if (a->kind == Kind::SequenceExpression && b->kind == Kind::SequenceExpression) {
    std::vector<const Node*> fa, fb;
    flatten_sequence(a, fa);
    flatten_sequence(b, fb);
    if (fa.size() != fb.size()) return false;
    for (std::size_t i = 0; i < fa.size(); ++i)
      if (!same_tree(fa[i], fb[i])) return false;
    return true;
  }
  if (a->kind != b->kind || a->count != b->count || a->op != b->op) return false;
  // A trailing comma changes nothing in the program, so its flag is masked out; all other flags
  // must agree, kComputed among them.
  if ((a->flags & ~kTrailingComma) != (b->flags & ~kTrailingComma)) return false;
  // Numbers are compared by value, leaving out their text, so 0x10 matches 16. For other nodes
  // both the decoded and the raw text must be equal.
  if (a->kind == Kind::NumericLiteral) {
    if (a->number != b->number) return false;
  } else if (a->str != b->str || a->raw != b->raw) {
    return false;
  }
  for (std::uint32_t i = 0; i < a->count; ++i) {
    // Keys are compared by the name they stand for, so a and 'a' match although their nodes differ
    // in kind. Only a is tested for kComputed, because the flags were found equal above. If one
    // key has a name and the other has none, they differ; if neither has one, the key nodes
    // themselves are compared.
    if (i == 0 && has_key(a) && !a->has(kComputed)) {
      auto ka = static_key_name(a->kids[0], false), kb = static_key_name(b->kids[0], false);
      if (ka != kb || (!ka && !same_tree(a->kids[0], b->kids[0]))) return false;
      continue;
    }
    if (!same_tree(a->kids[i], b->kids[i])) return false;
  }
  return true;
}

bool is_module_file(const fs::path& p) {
  std::string name = p.filename().string();
  // The suffix .module.js is 10 characters long. The size check comes first so that the
  // subtraction cannot wrap around, and it also asks for at least one character before the suffix.
  return name.size() > 10 && name.compare(name.size() - 10, 10, ".module.js") == 0;
}

// Files where module code rightly disagrees with the suite, with the reason.
const std::map<std::string, std::string> kRefusalExclusions = {
    {"fail/0f8806b7b4358487.js", "import declaration: refused only in scripts"},
    {"fail/4554c00dbb28cad8.js", "export declaration: refused only in scripts"},
    {"fail/7fdf990c6f42edcd.js", "export declaration: refused only in scripts"},
    {"fail/80da22a7d2a15fc5.js", "import declaration: refused only in scripts"},
    {"fail/975d02f132c05a98.js", "re-export of a reserved word: refused only in scripts"},
    {"fail/98204d734f8c72b3.js", "class field: valid since class fields joined the language"},
    {"fail/ef81b93cf9bdb4ec.js", "class field: valid since class fields joined the language"},
};

// Explicit twins that are not the same program as their pass/ file.
const std::map<std::string, std::string> kTwinExclusions = {
    {"0339fa95c78c11bd.js", "twin uses another number"},
    {"0426f15dac46e92d.js", "twin renames a string key"},
    {"0b4d61559ccce0f9.js", "twin uses another number"},
    {"0f88c334715d2489.js", "twin uses another number"},
    {"1093d98f5fc0758d.js", "twin uses other names"},
    {"15d9592709b947a0.js", "twin uses other names"},
    {"2179895ec5cc6276.js", "twin uses another number"},
    {"247a3a57e8176ebd.js", "twin uses other names"},
    {"40215319424a8227.js", "HTML-like comment: script only; module code reads operators"},
    {"441a92357939904a.js", "twin uses another number"},
    {"47094fe8a994b7de.js", "HTML-like comment: script only; module code reads operators"},
    {"47f974d6fc52e3e4.js", "twin uses other names"},
    {"4e1a0da46ca45afe.js", "twin uses other names"},
    {"5829d742ab805866.js", "twin uses another number"},
    {"589dc8ad3b9aa28f.js", "twin splits one argument into two"},
    {"598a5cedba92154d.js", "twin uses other numbers"},
    {"647e21f8f157c338.js", "twin turns a parenthesized string into a directive"},
    {"72d79750e81ef03d.js", "twin uses other names"},
    {"7788d3c1e1247da9.js", "twin uses another number"},
    {"7b72d7b43bedc895.js", "twin renames string keys"},
    {"7dab6e55461806c9.js", "twin uses another number"},
    {"82c827ccaecbe22b.js", "twin uses another number"},
    {"87a9b0d1d80812cc.js", "twin splits one argument into two"},
    {"8af69d8f15295ed2.js", "twin turns a parenthesized string into a directive"},
    {"8c56cf12f007a392.js", "HTML-like comment: script only; module code reads operators"},
    {"8c80f7ee04352eba.js", "twin uses another number"},
    {"96f5d93be9a54573.js", "twin uses other names"},
    {"988e362ed9ddcac5.js", "twin uses another number"},
    {"9bcae7c7f00b4e3c.js", "twin uses other names"},
    {"a8a03a88237c4e8f.js", "twin uses another number"},
    {"ad06370e34811a6a.js", "twin uses other numbers"},
    {"b62c6dd890bef675.js", "twin renames string keys"},
    {"cb211fadccb029c7.js", "twin uses another number"},
    {"ce968fcdf3a1987c.js", "twin uses another number"},
    {"db3c01738aaf0b92.js", "twin uses other names and numbers"},
    {"e1387fe892984e2b.js", "twin uses other names"},
    {"e71c1d5f0b6b833c.js", "twin uses another number"},
    {"e8ea384458526db0.js", "twin uses other names"},
};

TEST(Test262Parser, RefusesEveryFailAndEarlyFile) {
  if (suite_missing()) GTEST_SKIP() << missing_suite();
  auto fail = files_in("fail");
  auto early = files_in("early");
  // An empty list would let the test pass without reading a file, so each folder must yield
  // something.
  ASSERT_FALSE(fail.empty()) << "no fail/*.js in " << suite_dir();
  ASSERT_FALSE(early.empty()) << "no early/*.js in " << suite_dir();
  int refused = 0, total = 0;
  std::vector<std::string> wrongly_accepted;
  for (const auto* list : {&fail, &early}) {
    for (const auto& p : *list) {
      ++total;
      if (!accepted(read_file(p))) {
        ++refused;
      } else if (!kRefusalExclusions.count(p.parent_path().filename().string() + "/" + p.filename().string())) {
        wrongly_accepted.push_back(p.parent_path().filename().string() + "/" + p.filename().string());
      }
    }
  }
  std::printf("fail+early refused: %d of %d\n", refused, total);
  for (const auto& n : wrongly_accepted) std::printf("  accepted: %s\n", n.c_str());
  EXPECT_TRUE(wrongly_accepted.empty());
}

TEST(Test262Parser, AcceptsEveryPassModule) {
  if (suite_missing()) GTEST_SKIP() << missing_suite();
  auto pass = files_in("pass");
  ASSERT_FALSE(pass.empty()) << "no pass/*.js in " << suite_dir();
  int ok = 0, total = 0;
  std::vector<std::string> refused;
  for (const auto& p : pass) {
    if (!is_module_file(p)) continue;
    ++total;
    std::string src = read_file(p);
    std::unique_ptr<Tree> tree, twin;
    if (!accepted(src, &tree)) {
      // The tree was handed over despite the refusal, which makes its message available here.
      refused.push_back(p.filename().string() + ": " + tree->error.message);
      continue;
    }
    // Counted before the twin is compared, so a module that parses but differs from its twin adds
    // to ok and is listed as refused too.
    ++ok;
    // The twin has the same file name in pass-explicit. Its text needs a variable of its own
    // because the tree points into it while same_tree() runs.
    std::string twin_src = read_file(suite_dir() / "pass-explicit" / p.filename());
    // The order of the two tests matters: the trees are compared only once the twin has been
    // accepted. There is no exclusion list for modules, so any difference fails the test.
    if (!accepted(twin_src, &twin) || !same_tree(tree->program, twin->program))
      refused.push_back(p.filename().string() + ": differs from its explicit twin");
  }
  std::printf("pass modules accepted: %d of %d\n", ok, total);
  for (const auto& n : refused) std::printf("  refused: %s\n", n.c_str());
  EXPECT_TRUE(refused.empty());
}

TEST(Test262Parser, PassScriptsMatchTheirExplicitTwins) {
  if (suite_missing()) GTEST_SKIP() << missing_suite();
  auto pass = files_in("pass");
  ASSERT_FALSE(pass.empty()) << "no pass/*.js in " << suite_dir();
  int compared = 0, skipped = 0;
  std::vector<std::string> mismatched;
  for (const auto& p : pass) {
    if (is_module_file(p)) continue;
    std::string src = read_file(p);
    std::unique_ptr<Tree> a, b;
    // A refusal is no failure here: pass/ also holds scripts that are not valid as module code,
    // which is always strict. They are only counted, and setting VELTO_SHOW_SKIPPED to any value
    // prints them with the parser's message.
    if (!accepted(src, &a)) {
      ++skipped;  // sloppy-mode or script-only program
      if (std::getenv("VELTO_SHOW_SKIPPED"))
        std::printf("  skipped: %s: %s\n", p.filename().string().c_str(), a->error.message.c_str());
      continue;
    }
    ++compared;
    fs::path twin = suite_dir() / "pass-explicit" / p.filename();
    std::string twin_src = read_file(twin);  // the tree points into it
    if (!accepted(twin_src, &b)) {
      mismatched.push_back(p.filename().string() + " (explicit twin refused: " + b->error.message + ")");
    } else if (!same_tree(a->program, b->program) && !kTwinExclusions.count(p.filename().string())) {
      mismatched.push_back(p.filename().string());
    }
  }
  std::printf("pass scripts compared with their twins: %d (%d not valid module code)\n", compared, skipped);
  for (const auto& n : mismatched) std::printf("  mismatch: %s\n", n.c_str());
  EXPECT_TRUE(mismatched.empty());
}

}  // namespace
}  // namespace velto::js
