/*
 * Checks what analyze_component_source_impl finds in a script that calls $component: the free
 * identifiers of the initializers, the fields destructured from their first parameter with each
 * place they are used, and the direct writes to scope. Some tests compare whole results with exact
 * byte offsets, while the tables of forms reduce facts and writes to strings through keys_of and
 * names_of. Offsets count from the start of the whole script, so editing a source string means
 * recounting the numbers beside it.
 */
#include "template_parser/analysis/component_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::template_parser {
namespace {

using Ranges = std::vector<IdentifierRange>;
using Facts = std::vector<ComponentSourceFact>;
using Writes = std::vector<ScopeWrite>;

TEST(ComponentSource, WorkedExample) {
  auto r = analyze_component_source_impl("$component(({ scope, count: n }) => { scope.total = n + offset; });");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.identifiers, (Ranges{{"offset", 56, 62}}));
  // A fact holds the property key, the local name, the range of the binding and the ranges of its
  // uses. For "count: n" the binding is n at 28, not the key at 21, and its use is the n at 52.
  EXPECT_EQ(r.facts, (Facts{{"scope", "scope", 14, 19, {{38, 43}}}, {"count", "n", 28, 29, {{52, 53}}}}));
  // A write holds the name's range and then the value's: total at 44 to 49, and "n + offset" at 52
  // to 62, without the semicolon.
  EXPECT_EQ(r.scope_writes, (Writes{{"total", 44, 49, 52, 62}}));
}

// The refused scripts hold JSX, a type annotation, a repeated let, an unclosed call and an export
// of an undeclared name.
TEST(ComponentSource, RefusedScriptsGiveEmptyResults) {
  for (const char* src :
       {"$component(() => <div/>)", "let x: number = 1;", "let a; let a;", "$component((", "export { missing };"}) {
    auto r = analyze_component_source_impl(src);
    EXPECT_FALSE(r.ok) << src;
    EXPECT_TRUE(r.identifiers.empty() && r.facts.empty() && r.scope_writes.empty()) << src;
  }
  // A valid script with no $component call is still ok, so ok tells a script that was refused from
  // one with nothing to report.
  auto r = analyze_component_source_impl("const a = 1;\nlet b = a;");
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.identifiers.empty() && r.facts.empty() && r.scope_writes.empty());
}

// Which calls and initializer forms register, summarized as
// (number of initializer ranges seen through the facts, field keys, write names).
struct FormCase {
  const char* src;
  // Entries take the form keys_of builds, "key=local", so "count=n" would be a field bound under
  // another name.
  std::vector<std::string> fields;
  std::vector<std::string> writes;
};

std::vector<std::string> keys_of(const Facts& f) {
  std::vector<std::string> out;
  for (const auto& x : f) out.push_back(x.key + "=" + x.local);
  return out;
}

// Order and duplicates are kept, so comparing the list also checks the order of the writes.
std::vector<std::string> names_of(const Writes& w) {
  std::vector<std::string> out;
  for (const auto& x : w) out.push_back(x.name);
  return out;
}

// The callee must be the free name $component: a local const, an import, new and window.$component
// register nothing, while extra parentheses and an optional call still do. Facts need an object
// pattern as first parameter, and nested patterns, rest elements and computed keys give none.
// Numeric keys take their JavaScript property name, so 1.50 becomes "1.5" and 0x10 becomes "16".
TEST(ComponentSource, InitializerFormsAndFields) {
  const FormCase cases[] = {
      {"$component(({ scope }) => { scope.count = 0; })", {"scope=scope"}, {"count"}},
      {"$component(function ({ scope }) { scope.count = 0; })", {"scope=scope"}, {"count"}},
      {"$component({ init({ scope }) { scope.count = 0; } })", {"scope=scope"}, {"count"}},
      {"$component({ init: ({ scope }) => { scope.count = 0; } })", {"scope=scope"}, {"count"}},
      {"$component({ 'init': { init: ({ scope }) => { scope.x = 0; } } })", {"scope=scope"}, {"x"}},
      {"$component({ setup({ scope }) { scope.count = 0; } })", {}, {}},
      {"$component(scope => { scope.count = 0; })", {}, {}},
      {"$component(({ scope: s, items = [] }) => { s.total = items.length; })", {"scope=s", "items=items"}, {"total"}},
      {"$component(({ scope: { data }, count }) => { data.x = 1; })", {"count=count"}, {}},
      {"$component(({ scope, ...rest }, more) => { scope.a = 1; })", {"scope=scope"}, {"a"}},
      {"$component(({ scope } = {}) => { scope.a = 1; })", {"scope=scope"}, {"a"}},
      {"$component(({ [k]: v, 1.50: w, 0x10: z }) => {})", {"1.5=w", "16=z"}, {}},
      {"$component(build)", {}, {}},
      {"$component(...args)", {}, {}},
      {"$component()", {}, {}},
      {"const $component = register; $component(({ scope }) => { scope.a = 1; })", {}, {}},
      {"import { $component } from 'x'; $component(({ scope }) => { scope.a = 1; })", {}, {}},
      {"$component?.(({ scope }) => { scope.a = 1; })", {"scope=scope"}, {"a"}},
      {"(($component))(({ scope }) => { scope.a = 1; })", {"scope=scope"}, {"a"}},
      {"new $component(({ scope }) => { scope.a = 1; })", {}, {}},
      {"window.$component(({ scope }) => { scope.a = 1; })", {}, {}},
      {"$component(({ a }) => {}); $component(({ b }) => {})", {"a=a", "b=b"}, {}},
      {"wrap(() => $component(({ a }) => {}))", {"a=a"}, {}},
  };
  for (const FormCase& c : cases) {
    auto r = analyze_component_source_impl(c.src);
    // ASSERT_TRUE ends the whole test at the first refused row, whereas a mismatch in the two
    // checks below lets the remaining rows run.
    ASSERT_TRUE(r.ok) << c.src;
    EXPECT_EQ(keys_of(r.facts), c.fields) << c.src;
    EXPECT_EQ(names_of(r.scope_writes), c.writes) << c.src;
  }
}

// Statements inside `$component(({ scope }) => { ... })` and the writes they record.
TEST(ComponentSource, DirectScopeWrites) {
  // Only plain assignments and Object.assign with an object literal count, and only in code that
  // runs as part of the initializer itself. Callbacks and methods are left out, but a static block
  // or a computed key runs in place and is included. Once scope is reassigned, later writes are
  // dropped: "scope.a = 1; scope = other; scope.b = 2;" records just a.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"scope.a += 1; scope.b++; delete scope.c; scope.d.e = 1; ({ a: scope.f } = data);", {}},
      {"scope['b'] = 1;", {"b"}},
      {"scope[`c`] = 1; scope[`d${x}`] = 2;", {"c"}},
      {"scope[key] = 1; other.a = 1;", {}},
      {"setTimeout(() => { scope.a = 1; }); function f() { scope.b = 1; }", {}},
      {"await load(); scope.a = 1;", {"a"}},
      {"scope.a = 1; scope = other; scope.b = 2;", {"a"}},
      {"{ let scope = {}; scope.a = 1; }", {}},
      {"if (x) { scope.a = 1 } else for (;;) { scope.b = 2 }", {"a", "b"}},
      {"(scope).a = 1; scope.b = scope.c = 2;", {"a", "b", "c"}},
      {"Object.assign(scope, { a: 1, ...rest, [k]: 2, 'b': 3, c, m() {} });", {"a", "b", "c", "m"}},
      {"Object['assign'](scope, { x: 1 }); Object.assign(scope, ({ y: 1 }));", {"x"}},
      {"Object.assign(scope, defaults); Object.assign({}, scope);", {}},
      {"class K { static { scope.a = 1; } m() { scope.b = 1; } [scope.c = 1] = 2; }", {"a", "c"}},
      {"x = { get y() { scope.a = 1; }, [scope.b = 1]: 2 };", {"b"}},
  };
  for (const auto& [body, expected] : cases) {
    // The wrapper is async so that rows may use await.
    std::string src = std::string("$component(async ({ scope }) => { ") + body + " });";
    auto r = analyze_component_source_impl(src);
    ASSERT_TRUE(r.ok) << body;
    std::vector<std::string> want = expected;
    EXPECT_EQ(names_of(r.scope_writes), want) << body;
  }
}

TEST(ComponentSource, ScopeWriteSpans) {
  //                                       0         1         2         3         4         5
  //                                       0123456789012345678901234567890123456789012345678901234567
  auto r = analyze_component_source_impl("$component(({ scope }) => { scope['b'] = x; Object.assign(scope, { c }); })");
  ASSERT_TRUE(r.ok);
  // A quoted key's range includes its quotes, so 'b' runs from 34 to 37. The shorthand c is name
  // and value at once, and both ranges are 67 to 68.
  EXPECT_EQ(r.scope_writes, (Writes{{"b", 34, 37, 41, 42}, {"c", 67, 68, 67, 68}}));
}

TEST(ComponentSource, SortedAndDeduplicatedResults) {
  // The same initializer reached twice gives its facts and writes once.
  auto r = analyze_component_source_impl(
      "const f = ({ scope, n }) => { scope.a = n; };\n$component({ init: f, 'init': ({ scope }) => { scope.b = g; } });");
  ASSERT_TRUE(r.ok);
  // The later of two init properties wins, as in any JavaScript object literal, so b is recorded
  // and the write to a inside f is not.
  EXPECT_EQ(names_of(r.scope_writes), (std::vector<std::string>{"b"}));
  EXPECT_EQ(r.identifiers, (Ranges{{"g", 103, 104}}));
  // Facts sort by binding position, not by key; ranges by position.
  auto s = analyze_component_source_impl("$component(({ z, a }) => { a; z; a = 1; z; });");
  ASSERT_TRUE(s.ok);
  // An assignment to the local counts as a use: the second range of a, 33 to 34, is the target of
  // "a = 1".
  EXPECT_EQ(s.facts, (Facts{{"z", "z", 14, 15, {{30, 31}, {40, 41}}}, {"a", "a", 17, 18, {{27, 28}, {33, 34}}}}));
  // A field that is never used has no ranges; free names in parameter defaults count.
  auto t = analyze_component_source_impl("$component(({ unused = fallback }) => 1);");
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.facts, (Facts{{"unused", "unused", 14, 20, {}}}));
  EXPECT_EQ(t.identifiers, (Ranges{{"fallback", 23, 31}}));
  // Nested initializers list a free name once.
  auto u = analyze_component_source_impl("$component(() => { $component(() => q); });");
  ASSERT_TRUE(u.ok);
  // The outer $component at 0 lies outside any initializer and is not listed. The inner one at 19
  // is a free name within the outer initializer, and q belongs to both initializers yet appears
  // once.
  EXPECT_EQ(u.identifiers, (Ranges{{"$component", 19, 29}, {"q", 36, 37}}));
}

TEST(ComponentSource, ModuleCodeIsAccepted) {
  auto r = analyze_component_source_impl(
      "import { loadItems } from './items.js';\n$component(async ({ scope }) => { scope.items = await loadItems(); });");
  ASSERT_TRUE(r.ok);
  // The import declares loadItems at module level, so its use in the initializer is not free.
  EXPECT_TRUE(r.identifiers.empty());
  EXPECT_EQ(names_of(r.scope_writes), (std::vector<std::string>{"items"}));
}

}  // namespace
}  // namespace velto::template_parser
