/*
 * Checks how names in a program are tied to their declarations, by comparing byte offsets in short
 * sources. analyze() parses and analyzes a source and keeps tree and result together; unresolved()
 * and resolutions() then flatten the model into plain lists and maps that a test can compare.
 * Since the expected values are offsets, any edit to a source string shifts the numbers that
 * follow it. The last test covers the tree visitor instead of the scopes.
 */
#include "js/scope.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "js/visit.h"

namespace velto::js {
namespace {

// The model refers to nodes by pointer, so the tree must live as long as the result; keeping both
// in one value ensures that.
struct Analysis {
  std::unique_ptr<Tree> tree;
  SemanticResult sem;
};

Analysis analyze(std::string_view src) {
  Analysis a{parse_module(src), {}};
  EXPECT_FALSE(a.tree->failed) << src << ": " << a.tree->error.message;
  // A failed parse is reported above but does not stop the test, because gtest's ASSERT macros
  // cannot be used in a function that returns a value. The analysis is skipped then, and the
  // caller sees an empty model.
  if (!a.tree->failed) a.sem = analyze_scopes(*a.tree);
  EXPECT_FALSE(a.sem.error) << src;
  return a;
}

// "name@offset" of every unresolved reference, grouped by name in first-use order.
std::vector<std::string> unresolved(const Analysis& a) {
  std::vector<std::string> out;
  for (const auto& u : a.sem.model.unresolved)
    for (const Node* r : u.references) out.push_back(std::string(u.name) + "@" + std::to_string(r->start));
  return out;
}

// For each reference (by offset), the offset of the declaration it resolves to.
std::map<std::uint32_t, std::uint32_t> resolutions(const Analysis& a) {
  std::map<std::uint32_t, std::uint32_t> out;
  for (const Symbol& s : a.sem.model.symbols)
    for (const Node* r : s.references) out[r->start] = s.declaration ? s.declaration->start : kNone;
  return out;
}

TEST(Scope, UnresolvedReferencesGroupedByName) {
  auto a = analyze("x(y); let z = x + w; x.q = y;");
  // y comes before w because its first use is at 2. The z at 10 is a declaration and the q at 23 a
  // property name, so neither is listed.
  EXPECT_EQ(unresolved(a), (std::vector<std::string>{"x@0", "x@14", "x@21", "y@2", "y@27", "w@18"}));
}

TEST(Scope, HoistingAndShadowing) {
  //                0         1         2         3         4         5         6
  //                0123456789012345678901234567890123456789012345678901234567890123456789
  auto a = analyze("f(); function f() { return v; var v; } { let f = 1; f; } g => g;");
  // Indexing a map with a missing key gives 0, and no expected value here is 0, so a reference
  // that no symbol claims fails its check.
  auto r = resolutions(a);
  EXPECT_EQ(r[0], 14u);   // f() before its declaration
  EXPECT_EQ(r[27], 34u);  // v hoisted inside f
  EXPECT_EQ(r[52], 45u);  // the block's own f
  EXPECT_EQ(r[62], 57u);  // arrow parameter
  EXPECT_TRUE(a.sem.model.unresolved.empty());
}

TEST(Scope, NamesThatAreNotReferences) {
  // Only o, the computed key c and the shorthand s are references; a shorthand property is key and
  // reference at once. Property names, labels, members and private names must stay out.
  auto a = analyze("o.p; ({ k: 1, [c]: 2, s }); l: for (;;) break l; class A { m() {} #x; f = this.#x; }");
  EXPECT_EQ(unresolved(a), (std::vector<std::string>{"o@0", "c@15", "s@22"}));
}

TEST(Scope, ImplicitAndSpecialBindings) {
  // arguments belongs to ordinary functions only; a class and a named
  // function expression see their own names; catch parameters are scoped.
  auto a = analyze(
      "function f() { arguments; } const g = () => arguments; x = class C { m() { C; } }; "
      "y = function h() { h; }; try {} catch (e) { e; } e;");
  // The arrow has no arguments of its own, so the one at 44 stays unresolved, while the one in f
  // does not appear. The e at 132 stands after the catch block and no longer sees its parameter.
  EXPECT_EQ(unresolved(a), (std::vector<std::string>{"arguments@44", "x@55", "y@83", "e@132"}));
}

TEST(Scope, ReferencesOfASymbol) {
  auto a = analyze("let n = 1; n++; [n] = [2]; ({ n } = {}); export { n }; function f(n) { n; }");
  const Symbol* outer = nullptr;
  // The parameter of f is also called n, so the name alone would not pick out the right symbol.
  for (const Symbol& s : a.sem.model.symbols)
    if (s.name == "n" && s.kind == SymbolKind::Let) outer = &s;
  ASSERT_NE(outer, nullptr);
  std::vector<std::uint32_t> starts;
  for (const Node* r : outer->references) starts.push_back(r->start);
  // The declaration at 4 is not a reference, but writes count: the increment, both destructuring
  // targets and the export. The n inside f belongs to the parameter.
  EXPECT_EQ(starts, (std::vector<std::uint32_t>{11, 17, 30, 50}));
}

class CountCalls : public Visitor {
 public:
  int calls = 0;
  int skipped_functions = 0;

 protected:
  // Returning false keeps the walk out of the node's kids. The node itself has been seen by then,
  // so a skipped function is still counted.
  bool enter(const Node& n) override {
    if (n.kind == Kind::CallExpression) ++calls;
    if (n.kind == Kind::FunctionExpression) {
      ++skipped_functions;
      return false;
    }
    return true;
  }
};

TEST(Scope, VisitorCanSkipSubtrees) {
  auto a = analyze("a(b(), function () { c(); }, () => d());");
  CountCalls v;
  v.walk(a.tree->program);
  // The calls are a, b and d. c is inside the skipped function, while the arrow is a node of
  // another kind and is walked.
  EXPECT_EQ(v.calls, 3);
  EXPECT_EQ(v.skipped_functions, 1);
}

}  // namespace
}  // namespace velto::js
