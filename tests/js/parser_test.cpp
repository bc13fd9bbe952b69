/*
 * Runs JavaScript source text through the parser and the scope analysis, and checks which programs
 * are accepted, which are refused and what the tree records. The tables of programs go through
 * accepts(), which joins both stages into one verdict, so a syntax error and a scope error look
 * alike to them. The later tests read the tree directly by fixed child positions, so a change in
 * the order of a node's kids breaks them even when the grammar stays the same. The last test feeds
 * very deep, very long and scrambled input to exercise the parser's limits.
 */
#include "js/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "js/property_key.h"
#include "js/scope.h"

namespace velto::js {
namespace {

// True only when both stages pass. The message of the stage that refused the program goes to why,
// which stays untouched on success and may be null. The early return matters: the scope analysis
// is not run on a tree whose parse failed.
bool accepts(std::string_view src, std::string* why = nullptr) {
  auto tree = parse_module(src);
  if (tree->failed) {
    if (why) *why = tree->error.message;
    return false;
  }
  auto sem = analyze_scopes(*tree);
  if (sem.error && why) *why = sem.error->message;
  return !sem.error;
}

TEST(Parser, AcceptsModuleCode) {
  const char* programs[] = {
      "#!/usr/bin/env node\nlet a = 1;",
      "import a, { b as c, 'd e' as f } from 'm'; import * as ns from 'n'; import 'side';",
      "export const x = 1; export function f() {} export class K {} export default async function () {}",
      "let y; export { y as 'y z', y as default2 }; export * from 'a'; export * as q from 'b'; export { r } from 'c';",
      "const data = await fetch(url); for await (const chunk of stream) use(chunk);",
      "class A extends B { #x = 1; static #y; static { this.z = 1; } get #p() { return this.#x; } set #p(v) {}"
      "  static m() { return #y in A; } constructor() { super(); super.m(); } 'quoted'() {} [k] = 2; accessor; }",
      "async function* g() { yield* other(); await x; for await (const v of g()) yield v; }",
      "const { a, b: [c, ...d], ...e } = obj; [x, y = 1, , ...z] = arr; ({ p: q.r, s = 2 } = t);",
      "a?.b?.[c]?.(d); a?.b.c(); (a?.b).c;",
      "const t = tag`raw \\u{bad} ${x} end`; const u = `a${b}c${`nested ${d}`}`;",
      "let r = a / b / c; let s = /re[/]gex/gi.test(x); if (x) /y/.test(z); x = y\n/z/g;",
      "let n = 1_000_000 + 0x1F + 0o17 + 0b1010 + 1e-3 + .5 + 10n + 0xFFn;",
      "a = b\n++c",
      "l1: l2: for (;;) { continue l1; }",
      "x ?\?= y; x ||= y; x &&= y; x **= 2; (a ?? b) || c; a ?? (b && c);",
      "function f(a = 1, { b } = {}, ...[c]) { return new.target; }",
      "o = { __proto__: null, async *m() {}, get g() { return 1; }, set s(v) {}, [k]: 1, 'x': 2, 3: 4, super() {} };",
      "({ __proto__: a, __proto__: b } = c);",
      "try { } catch { } finally { }",
      "switch (x) { case 1: let y = 1; break; default: }",
      "label: { break label; }",
      "const f = async (a, b) => await a + b; const g = async x => x; const h = () => ({});",
      "(function () { 'use strict'; return arguments; })();",
      "import.meta.url; import('x').then(m => m);",
      "var v; var v; function f() { var a; function a() {} }",
      "try {} catch (e) { var e; }",
      "\\u0061sync; a\\u0062c = 1; var \\u{1d4d0} = 1;",
      "let async = 1; async; of = 1; get = set = static_ = 2;",
      "class C { static async *[Symbol.iterator]() {} static get [x]() {} 'constructor'() {} }",
      "a = b ? c : d ? e : f; a = (b, c); a = typeof b === 'x' ? void 0 : delete c.d;",
      "for (const [k, v] of map) {} for (let i = 0, j; i < 1; i++) {} for (x in y) {} for ([a, b] of c) {}",
      "for (let [a = b in c] in d);",
      "do x(); while (y) z();",
      "x = class Named { m() { return Named; } };",
      "if (a) b(); else if (c) d(); else { e(); }",
      "a\n?.5:1",
      "new a.b.c(); new (a())(); new new A()(); new A;",
      "``; `\n`; `\\``;",
      "'\\u{10FFFF}' + '\\x41' + '\\0' + '\\\n';",
      "\"\u2028\u2029\"",
  };
  for (const char* p : programs) {
    // Declared inside the loop so that a failure never prints the message of an earlier program.
    std::string why;
    EXPECT_TRUE(accepts(p, &why)) << p << "\n  -> " << why;
  }
}

TEST(Parser, RefusesSyntaxAndEarlyErrors) {
  // The check sees only that an entry was refused, not by which rule, so an entry tests its rule
  // only as long as the rest of it is valid. Where an entry has two statements, the first is often
  // there to set up the second: the arrow with 'use strict' has simple parameters and is legal,
  // while function g has a default value and is not. Some entries differ from accepted ones by
  // context alone: function f() {} var f; clashes at the top level of a module, yet a var and a
  // function may share a name inside a function body.
  const char* programs[] = {
      // not JavaScript
      "const a = <div/>;",
      "let x: number = 1;",
      "function f<T>(a: T) {}",
      "enum E { A }",
      "a +",
      "@dec class A {}",
      // strict module code
      "with (a) b;",
      "var let = 1;",
      "var yield;",
      "var await;",
      "eval = 1;",
      "arguments++;",
      "delete x;",
      "010;",
      "'\\07';",
      "'\\8';",
      "function f(a, a) {}",
      "function f(eval) {}",
      "interface = 1;",
      // declarations
      "let a; let a;",
      "let a; var a;",
      "var a; let a;",
      "const a;",
      "function f() {} var f;",
      "{ function f() {} function f() {} }",
      "try {} catch (e) { let e; }",
      "try {} catch ([e]) { var e; }",
      "try {} catch (e) { for (var e of x); }",
      "function f(a) { let a; }",
      "for (let i;;) { var i; }",
      "let [a];",
      "export { undeclared };",
      "export let a; export let a;",
      "export default 1; export default 2;",
      "import a from 'x'; let a;",
      "class A {} class A {}",
      "let let = 1;",
      // control flow
      "break;",
      "continue;",
      "l: { continue l; }",
      "x: x: ;",
      "return 1;",
      "while (1) { function f() { break; } }",
      "l: function f() {}",
      "if (a) function f() {}",
      "if (a) let x = 1;",
      "if (a) class B {}",
      "switch (x) { default: default: }",
      "try {}",
      "throw\nerror;",
      // expressions and targets
      "a + 1 = 2;",
      "a++ = 1;",
      "++a++;",
      "(a, b) = 1;",
      "({ a }) = 1;",
      "[...a, b] = c;",
      "({ ...a, b } = c);",
      "({ a = 1 });",
      "[{ a = 1 }];",
      "f({ a = 1 });",
      "({ m() {} } = x);",
      "a?.b = 1;",
      "new a?.b();",
      "a?.b`tpl`;",
      "-a ** 2;",
      "a ?? b || c;",
      "a || b ?? c;",
      "({ __proto__: a, __proto__: b });",
      "(a, b) => { 'use strict'; }; function g(a = 1) { 'use strict'; }",
      "async (a = await 1) => a;",
      "function* g() { (a = yield) => a; }",
      "(...a, b) => 1;",
      "(a, ...b,) => 1;",
      "() => {} + 1;",
      "async\n() => 1;",
      "a\n=> 1;",
      "(a)\n=> 1;",
      "`\\unicode`;",
      "new.target;",
      "super.x;",
      "function f() { super(); }",
      "class A { constructor() { super(); } }",
      "class A { m() { super(); } }",
      "obj = { m() { super(); } };",
      "function f() { await x; }",
      "function* g() { function h() { yield 1; } }",
      "class A { static { await x; } }",
      "class A { x = arguments; }",
      "class A { static { arguments; } }",
      "import.meta = 1;",
      "import('a', 'b', 'c');",
      "new import('x');",
      "1.a;",
      "3in x;",
      "0_1;",
      "1__0;",
      "1_;",
      "0x;",
      "1n.5;",
      "1.5n;",
      "/a/gg;",
      "/a/uv;",
      "/a\n/;",
      "'unterminated",
      "`unterminated",
      "/* unterminated",
      "\\u0069f (a) {}",
      "var \\u{0076}ar = 1;",
      "a\\u0020b;",
      "({ get a(x) {} });",
      "({ set a() {} });",
      "({ set a(...x) {} });",
      "for (let x of a, b);",
      "for (var i = 0 in x);",
      "for (let a = 1 of b);",
      "for (async of x);",
      "for await (x in y);",
      "function f() { for await (x of y); }",
      "x = { a b };",
      "a.#x;",
      "class A { m() { this.#y; } }",
      "class A { #x; #x; }",
      "class A { #constructor() {} }",
      "class A { constructor() {} constructor() {} }",
      "class A { get constructor() {} }",
      "class A { constructor = 1; }",
      "class A { static prototype() {} }",
      "class A { #x; m() { delete this.#x; } }",
      "class A { #x; m() { #x + 1; } }",
      "class A { #x; m() { !#x in a; } }",
      "export { a as b } from 'c'; export { d as b } from 'e';",
      "export { 'a' };",
      "import { 'a' } from 'b';",
      "if (1) import 'a';",
      "function f() { export let a; }",
      "({ a: 1 } = b);",
      "[a + 1] = c;",
      "({ a: b + 1 } = c);",
      "let [a, a] = b;",
      "const { a, b: a } = c;",
      "(a, a) => 1;",
      "async (a, a) => 1;",
      "((a)) => 1;",
      "(a.b) => 1;",
      "([a.b]) => 1;",
      "async function f() { (await) => 1; }",
      "yield = 1;",
      "\"\\u{110000}\"",
      "x = `${`",
      "a => {} ()",
      "typeof a => a;",
  };
  for (const char* p : programs) EXPECT_FALSE(accepts(p)) << "accepted: " << p;
}

TEST(Parser, RegularExpressionPatterns) {
  const char* valid[] = {
      "/a{1,2}?b*?(?:c|d)+/",
      "/[a-z\\d-]/",
      "/{/",
      "/a{/",
      "/}/",
      "/]/",
      "/\\1(a)/",
      "/(?=a)*/",
      "/(?<year>\\d{4})-\\k<year>/u",
      "/\\u{1F600}/u",
      "/\\p{Script=Greek}/u",
      "/[\\u{1F600}-\\u{1F64F}]/u",
      "/\\c/",
      "/[\\c_]/",
      "/\\8/",
      "/(?<a>x)|(?<b>y)/",
      "/[[a-z]--[aeiou]]/v",
      "/[\\q{abc|d}]/v",
      "/\\k/",
      "/(?<\\u0061>.)/",
      "/[😀]/u",
      "/\\//",
  };
  for (const char* p : valid) {
    std::string why;
    EXPECT_TRUE(accepts(p, &why)) << p << " -> " << why;
  }
  // Two of these are easy to misread. /\k<nope>(?<a>x)/ fails because the named group turns \k
  // into a reference, and no group is called nope. /[😀-😁]/ has no u flag, so it is read as the
  // UTF-16 units D83D DE00 - D83D DE01; the range then runs from DE00 down to D83D and is out of
  // order.
  const char* invalid[] = {
      "/a**/",
      "/+a/",
      "/a{2,1}/",
      "/(/",
      "/)/",
      "/[b-a]/",
      "/{1}/",
      "/a|*/",
      "/(?<a>x)(?<a>y)/",
      "/\\k<nope>(?<a>x)/",
      "/\\1/u",
      "/{/u",
      "/]/u",
      "/\\-/u",
      "/\\c1/u",
      "/\\u{110000}/u",
      "/[\\d-z]/u",
      "/(?=a)*/u",
      "/(?<=a)+/",
      "/\\p/u",
      "/\\p{}/u",
      "/(?x)/",
      "/[😀-😁]/",
      "/(?<1a>x)/",
      "/[(]/v",
      "/a/uv",
  };
  for (const char* p : invalid) EXPECT_FALSE(accepts(p)) << "accepted: " << p;
}

TEST(Parser, SpansAreUtf8ByteOffsets) {
  // The name is three characters but five bytes, since each é takes two. An end of 5 therefore
  // proves that offsets count UTF-8 bytes; counting characters or UTF-16 units would give 3. The
  // statement's span includes the semicolon, so it ends at the size of the source.
  std::string src = "\xC3\xA9t\xC3\xA9 = (a + `x${b}`);";
  auto tree = parse_module(src);
  ASSERT_FALSE(tree->failed) << tree->error.message;
  const Node* stmt = tree->program->kids[0];
  EXPECT_EQ(stmt->start, 0u);
  EXPECT_EQ(stmt->end, src.size());
  const Node* assign = stmt->kids[0];
  EXPECT_EQ(assign->kind, Kind::AssignmentExpression);
  EXPECT_EQ(assign->kids[0]->str, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(assign->kids[0]->end, 5u);
  const Node* paren = assign->kids[1];
  ASSERT_EQ(paren->kind, Kind::ParenthesizedExpression);  // kept as a node
  EXPECT_EQ(src.substr(paren->start, paren->end - paren->start), "(a + `x${b}`)");
  // Through the parentheses to the sum, then to its right operand. The kids of a template
  // alternate text and expression, so kids[1] below is the first expression, b.
  const Node* tpl = paren->kids[0]->kids[1];
  ASSERT_EQ(tpl->kind, Kind::TemplateLiteral);
  EXPECT_EQ(src.substr(tpl->start, tpl->end - tpl->start), "`x${b}`");
  EXPECT_EQ(tpl->kids[1]->str, "b");
}

TEST(Parser, TemplatesKeepCookedAndRawText) {
  auto tree = parse_module("tag`a\\n${x}\\u{zz}\r\nb`;");
  ASSERT_FALSE(tree->failed) << tree->error.message;
  // Statement, tagged template, then its second kid, the template itself. Its three kids are text,
  // x, text.
  const Node* tpl = tree->program->kids[0]->kids[0]->kids[1];
  ASSERT_EQ(tpl->count, 3u);
  EXPECT_EQ(tpl->kids[0]->str, "a\n");
  EXPECT_EQ(tpl->kids[0]->raw, "a\\n");
  EXPECT_TRUE(tpl->kids[2]->has(kCookedInvalid));  // allowed in a tagged template
  EXPECT_EQ(tpl->kids[2]->raw, "\\u{zz}\nb");
}

TEST(Parser, NamesAndStringsDecodeEscapes) {
  // The name is spelled with two escapes of six characters each, so its span ends at 12 although
  // the decoded name is only ab. The escaped surrogate pair D83D DE00 must be joined into one code
  // point, U+1F600, and stored as four UTF-8 bytes; encoding the halves separately would give six
  // bytes that are not valid UTF-8.
  auto tree = parse_module("\\u{61}\\u0062 = '\\uD83D\\uDE00' + '\\x41\\u{1F600}';");
  ASSERT_FALSE(tree->failed) << tree->error.message;
  const Node* assign = tree->program->kids[0]->kids[0];
  EXPECT_EQ(assign->kids[0]->str, "ab");
  EXPECT_EQ(assign->kids[0]->end, 12u);
  const Node* sum = assign->kids[1];
  EXPECT_EQ(sum->kids[0]->str, "\xF0\x9F\x98\x80");
  EXPECT_EQ(sum->kids[1]->str, "A\xF0\x9F\x98\x80");
}

TEST(Parser, StaticKeyNames) {
  struct Case {
    const char* src;
    const char* name;  // nullptr: none
  };
  // Numbers are named by their value and not their spelling, written out in decimal without an
  // exponent: 1.50 gives 1.5, 0x10 gives 16 and .5e-6 gives 0.0000005. A computed key has a name
  // only when it is a literal of a supported form: ['d'] and [null] have one, while [a], [`${a}`]
  // and [true] have none.
  const Case cases[] = {
      {"({ a: 1 })", "a"},
      {"({ 'b c': 1 })", "b c"},
      {"({ ['d']: 1 })", "d"},
      {"({ [`e`]: 1 })", "e"},
      {"({ 1.50: 1 })", "1.5"},
      {"({ 0x10: 1 })", "16"},
      {"({ 1e21: 1 })", "1000000000000000000000"},
      {"({ [null]: 1 })", "null"},
      {"({ [a]: 1 })", nullptr},
      {"({ [`${a}`]: 1 })", nullptr},
      {"({ [true]: 1 })", nullptr},
      {"({ .5e-6: 1 })", "0.0000005"},
  };
  for (const Case& c : cases) {
    auto tree = parse_module(c.src);
    ASSERT_FALSE(tree->failed) << c.src;
    // Statement, parentheses, object literal, then its first property. The parentheses are a node
    // of their own, so they take one step of this path.
    const Node* prop = tree->program->kids[0]->kids[0]->kids[0]->kids[0];
    auto name = static_key_name(prop->kids[0], prop->has(kComputed));
    if (c.name) EXPECT_EQ(name, std::optional<std::string>(c.name)) << c.src;
    else EXPECT_FALSE(name) << c.src;
  }
}

TEST(Parser, HostileInputFailsCleanly) {
  auto repeat = [](std::string head, char c, std::size_t n, std::string tail) {
    head.append(n, c);
    head.append(tail);
    return head;
  };
  std::string pow_chain = "a";  // ** nests to the right
  for (int i = 0; i < 100000; ++i) pow_chain += "**a";
  std::string nested_functions, nested_classes;  // declarations, not statements
  for (int i = 0; i < 100000; ++i) nested_functions += "function f() {";
  for (int i = 0; i < 100000; ++i) nested_classes += "class A { static {";
  // Every one of these must come back as a failed tree instead of exhausting the stack. The runs
  // of ! and ~ and the ** chain are valid JavaScript apart from their depth, so only a nesting
  // limit can refuse them. The backticks are odd in number, so the last template is never closed.
  for (const std::string& s :
       {repeat("", '[', 100000, ""), repeat("", '(', 100000, ""), repeat("", '{', 50000, ""),
        repeat("", '!', 100000, "a"), repeat("a", '=', 30000, "b"), repeat("x = ", '~', 60000, "a"),
        repeat("", '`', 20001, ""), pow_chain, nested_functions, nested_classes}) {
    auto tree = parse_module(s);
    EXPECT_TRUE(tree->failed) << s.substr(0, 10);
  }
  // Guards the other side of the limit: 300 nested parentheses must still parse, so the limit
  // cannot be lowered below that.
  std::string ok_deep = std::string(300, '(') + "a" + std::string(300, ')');
  EXPECT_FALSE(parse_module(ok_deep)->failed);
  // A long flat program is fine.
  std::string flat;
  // Limits must follow depth and not length, so 50000 shallow statements have to parse and all be
  // counted.
  for (int i = 0; i < 50000; ++i) flat += "a.b(c, d + 1);\n";
  auto tree = parse_module(flat);
  ASSERT_FALSE(tree->failed);
  EXPECT_EQ(tree->program->count, 50000u);
  // Long left-leaning chains: fine up to the height limit, refused past it.
  for (const char* link : {" + a", ".b(c)", "[i]", "?.x"}) {
    // Each link wraps everything before it in a new node, so the tree grows taller with every link
    // although the source has no visible nesting. The tree of 1000 links must also get through the
    // scope analysis. The same string then grows to 21000 links, which must be refused.
    std::string chain = "a";
    for (int i = 0; i < 1000; ++i) chain += link;
    auto ok = parse_module(chain);
    ASSERT_FALSE(ok->failed) << link;
    EXPECT_FALSE(analyze_scopes(*ok).error);
    for (int i = 0; i < 20000; ++i) chain += link;
    EXPECT_TRUE(parse_module(chain)->failed) << link;
  }
  // Bytes that are not UTF-8 and lone surrogates in UTF-8 form.
  EXPECT_TRUE(parse_module("a\xFF")->failed);
  // ED A0 80 is the surrogate D800 in UTF-8 form, which UTF-8 does not allow even inside a string
  // literal.
  EXPECT_TRUE(parse_module("'\xED\xA0\x80'")->failed);
  unsigned x = 1;
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
      x = x * 1103515245 + 12345;
      bytes += "{}()[];,.=+-*/`'\"\\ \nabc$#0x?:<>!&|"[(x >> 16) % 36];
    }
    auto t = parse_module(bytes);
    // No verdict is expected for scrambled text; parsing has to return, and a program that happens
    // to parse must get through the analysis too.
    if (!t->failed) (void)analyze_scopes(*t);
  }
}

}  // namespace
}  // namespace velto::js
