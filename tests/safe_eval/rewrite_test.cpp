// The sandbox rewrite as safe_eval prints it: worked examples, scopes,
// f-strings and t-strings, and the refusals with their messages.
#include <gtest/gtest.h>

#include <string>

#include "safe_eval/safe_eval.h"

namespace velto::safe_eval {
namespace {

// Checks the code that safe_eval prints for an expression, character for character. Name reads,
// attributes, subscripts, calls, walrus assignments, f-strings and t-strings become calls to
// sandbox functions, which get context, source and the (start, end) byte range of the part they
// replace; operators, plain literals and names bound by a lambda or comprehension stay ordinary
// code. The tables pair a source with its expected output, and run rewrites one source and returns
// the text. Refusals have a table of their own, because there the same text field holds the error
// message.
struct Case {
  const char* source;
  const char* generated;
};

// After a failure the returned text is the error message, so the caller's comparison fails as well
// and shows it beside the expected code.
std::string run(const char* source) {
  SafeEvalResult r = safe_eval(source);
  EXPECT_TRUE(r.ok) << source << " -> " << r.text;
  return r.text;
}

TEST(SafeEvalRewrite, WorkedExamplesByteForByte) {
  // A range leaves out brackets around the expression: (x := 1) is 8 bytes long but gives (1, 7).
  // A format field is a tuple of value, conversion or None, and specifier. A specifier with a
  // field inside is itself a tuple of template and values, as the ('{}', ...) for {x:{y}} shows.
  const Case cases[] = {
      {"my_var + 1", "variable(context, source, (0, 6), 'my_var') + 1"},
      {"obj.attr", "attribute(context, source, (0, 8), variable(context, source, (0, 3), 'obj'), 'attr')"},
      {"f(x, k=y)",
       "call(context, source, (0, 9), variable(context, source, (0, 1), 'f'), variable(context, source, (2, 3), "
       "'x'), k=variable(context, source, (7, 8), 'y'))"},
      {"a[1:2]",
       "subscript(context, source, (0, 6), variable(context, source, (0, 1), 'a'), slice(context, source, (2, 5), 1, "
       "2, None))"},
      {"(x := 1)", "assign(context, source, (1, 7), 'x', 1)"},
      {"lambda x: x + y", "lambda x: x + variable(context, source, (14, 15), 'y')"},
      {"[x for x in items]", "[x for x in variable(context, source, (12, 17), 'items')]"},
      {"f'Hello {price!r:.2f}'",
       "format(context, source, (0, 22), 'Hello {}', (variable(context, source, (9, 14), 'price'), 'r', '.2f'))"},
      {"t'Hello {name!r:>10}'",
       "template(context, source, (0, 21), 'Hello ', interpolation(context, source, (8, 20), variable(context, "
       "source, (9, 13), 'name'), '', 'r', '>10'))"},
      {"f'{x:{y}}'",
       "format(context, source, (0, 10), '{}', (variable(context, source, (3, 4), 'x'), None, ('{}', "
       "variable(context, source, (6, 7), 'y'))))"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.source), c.generated) << c.source;
}

TEST(SafeEvalRewrite, ScopesOfLambdasAndComprehensions) {
  // A name stays bare only where the expression itself binds it. A comprehension's first iterable
  // is read outside its scope, so in [x for x in x] the x at byte 12 becomes a lookup while the
  // first x stays bare; a second iterable already sees the earlier loop variable. Lambda defaults
  // are read outside too. A walrus makes no local name, so the later read in (x := 1) + x still
  // goes through variable. The user's own context and source are looked up by string, apart from
  // the arguments of the same names.
  const Case cases[] = {
      {"context + source",
       "variable(context, source, (0, 7), 'context') + variable(context, source, (10, 16), 'source')"},
      {"lambda a=b: a + c",
       "lambda a=variable(context, source, (9, 10), 'b'): a + variable(context, source, (16, 17), 'c')"},
      {"lambda a: [a for b in c]", "lambda a: [a for b in variable(context, source, (22, 23), 'c')]"},
      {"[x for x in x]", "[x for x in variable(context, source, (12, 13), 'x')]"},
      {"[y for x in a for y in x]", "[y for x in variable(context, source, (12, 13), 'a') for y in x]"},
      {"{k: v for k, (v, w) in items if w}",
       "{k: v for k, (v, w) in variable(context, source, (23, 28), 'items') if w}"},
      {"lambda *a, b, **c: a + b + c + d", "lambda *a, b, **c: a + b + c + variable(context, source, (31, 32), 'd')"},
      // Keyword-only defaults belong to the enclosing scope too.
      {"lambda *, a=x.y: a",
       "lambda *, a=attribute(context, source, (12, 15), variable(context, source, (12, 13), 'x'), 'y'): a"},
      {"[y := x for x in xs]",
       "[assign(context, source, (1, 7), 'y', x) for x in variable(context, source, (17, 19), 'xs')]"},
      {"(x := 1) + x", "assign(context, source, (1, 7), 'x', 1) + variable(context, source, (11, 12), 'x')"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.source), c.generated) << c.source;
}

TEST(SafeEvalRewrite, CallsSlicesAndStringsKeepTheirShape) {
  // Brackets are printed where the meaning needs them. -(2 ** -1) loses them because ** binds
  // tighter than the minus before it, but (-2) ** 2 keeps them, as the result would otherwise be
  // -4 and not 4. The tuple in x[1:2, 3] keeps its own, or the 3 would become one more argument of
  // subscript. Blank source gives the empty tuple, since the brackets added for parsing are all
  // that is left.
  const Case cases[] = {
      {"obj.method(a)",
       "call(context, source, (0, 13), attribute(context, source, (0, 10), variable(context, source, (0, 3), 'obj'), "
       "'method'), variable(context, source, (11, 12), 'a'))"},
      {"f(*a, **k)",
       "call(context, source, (0, 10), variable(context, source, (0, 1), 'f'), *variable(context, source, (3, 4), "
       "'a'), **variable(context, source, (8, 9), 'k'))"},
      {"x[1:2, 3]",
       "subscript(context, source, (0, 9), variable(context, source, (0, 1), 'x'), (slice(context, source, (2, 5), "
       "1, 2, None), 3))"},
      {"x[::]",
       "subscript(context, source, (0, 5), variable(context, source, (0, 1), 'x'), slice(context, source, (2, 4), None, None, None))"},
      {"1 + 2", "1 + 2"},
      {"(1, 2)", "1, 2"},
      {"", "()"},
      {"  ", "()"},
      {"# only a comment", "()"},
      {"\"it's\"", "\"it's\""},
      {"'a#b'", "'a#b'"},
      {"r'\\d'", "r'\\d'"},
      {"b'\\x00'", "b'\\x00'"},
      {"'a' 'b'", "'ab'"},
      {"(a + b) * c",
       "(variable(context, source, (1, 2), 'a') + variable(context, source, (5, 6), 'b')) * variable(context, source, (10, 11), 'c')"},
      {"-(2 ** -1)", "-2 ** -1"},
      {"(-2) ** 2", "(-2) ** 2"},
      {"not (1 if 2 else 3)", "not (1 if 2 else 3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.source), c.generated) << c.source;
}

TEST(SafeEvalRewrite, FormatTemplatesKeepAllLiteralText) {
  // A self-documenting field gets conversion 'r' only when it has no specifier, as in Python: {x=}
  // gives 'r' and {x = :>4} gives None. A t-string passes literal text as separate arguments and
  // drops empty pieces, so t'' has just its range, while f'' still passes an empty template. An
  // interpolation gets its specifier as one string, so fields inside it are filled in with
  // str.format and not handed on as a tuple.
  const Case cases[] = {
      // Literal braces are doubled so the template does not read them as fields.
      {"f'{{a}} {x}'",
       "format(context, source, (0, 12), '{{a}} {}', (variable(context, source, (9, 10), 'x'), None, ''))"},
      // Plain parts of an implicit concatenation stay in the template.
      {"'a' f'{x}' 'b'",
       "format(context, source, (0, 14), 'a{}b', (variable(context, source, (7, 8), 'x'), None, ''))"},
      // The text of a self-documenting field stays too.
      {"f'{x=}'", "format(context, source, (0, 7), 'x={}', (variable(context, source, (3, 4), 'x'), 'r', ''))"},
      {"f'{x = :>4}'",
       "format(context, source, (0, 12), 'x = {}', (variable(context, source, (3, 4), 'x'), None, '>4'))"},
      {"f'abc'", "format(context, source, (0, 6), 'abc')"},
      {"f''", "format(context, source, (0, 3), '')"},
      {"t''", "template(context, source, (0, 3))"},
      {"f\"{x + \"#\"}\"",
       "format(context, source, (0, 12), '{}', (variable(context, source, (3, 4), 'x') + \"#\", None, ''))"},
      {"t'{x:{y}>3}'",
       "template(context, source, (0, 12), interpolation(context, source, (2, 11), variable(context, source, (3, 4), "
       "'x'), '', None, '{}>3'.format(variable(context, source, (6, 7), 'y'))))"},
      // A field's format specifier may hold an f-string with a specifier of its own.
      {"f'{x:{f\"{y:{z}}\"}}'",
       "format(context, source, (0, 19), '{}', (variable(context, source, (3, 4), 'x'), None, ('{}', "
       "format(context, source, (6, 16), '{}', (variable(context, source, (9, 10), 'y'), None, ('{}', "
       "variable(context, source, (12, 13), 'z')))))))"},
      {"t'{a:{b}{c}}'",
       "template(context, source, (0, 13), interpolation(context, source, (2, 12), variable(context, source, (3, 4), "
       "'a'), '', None, '{}{}'.format(variable(context, source, (6, 7), 'b'), variable(context, source, (9, 10), "
       "'c'))))"},
      {"f\"it's {x}\"",
       "format(context, source, (0, 11), \"it's {}\", (variable(context, source, (8, 9), 'x'), None, ''))"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.source), c.generated) << c.source;
}

TEST(SafeEvalRewrite, RefusalsCarryTheirMessages) {
  struct Refusal {
    const char* source;
    const char* message_start;
  };
  // These sources parse, so the refusal has to come from the rewrite. SyntaxError begins the
  // messages about binding and argument rules, Validation Error those about syntax the sandbox
  // does not support. A walrus in a comprehension's iterable is refused even when its name clashes
  // with nothing, as q shows, and the duplicate check spans positional and keyword-only
  // parameters.
  const Refusal cases[] = {
      {"[x := 1 for x in xs]", "SyntaxError: assignment expression cannot rebind comprehension iteration variable 'x'"},
      {"lambda a: (a := 1)", "SyntaxError: assignment expression cannot rebind lambda parameter 'a'"},
      {"[x async for x in y]", "Validation Error: Async comprehensions are not allowed for security reasons"},
      {"[1 for x.a in y]", "Validation Error: Unsupported target type in comprehension: Attribute"},
      {"[1 for [a, b] in y]", "Validation Error: Unsupported target type in comprehension: List"},
      {"[1 for *a, b in y]", "Validation Error: Unsupported target type in comprehension: Starred"},
      {"[y for y in z for w in (q := z)]",
       "SyntaxError: assignment expression cannot be used in a comprehension iterable expression"},
      {"lambda a, *, a=1: a", "SyntaxError: duplicate argument 'a' in function definition"},
      {"f(k=1, k=2)", "SyntaxError: keyword argument repeated: k"},
      {"await x", "Validation Error: Unsupported expression: Await"},
      // The refusal met last wins: the Yield comes after the Await.
      {"(await a) + (yield b)", "Validation Error: Unsupported expression: Yield"},
      {"(yield from a)", "Validation Error: Unsupported expression: YieldFrom"},
  };
  for (const Refusal& c : cases) {
    SafeEvalResult r = safe_eval(c.source);
    EXPECT_FALSE(r.ok) << c.source;
    // rfind from position 0 can match only at the start, so this is a prefix test. The message for
    // an unsupported expression goes on after the node kind.
    EXPECT_EQ(r.text.rfind(c.message_start, 0), 0u) << c.source << " -> " << r.text;
  }
}

}  // namespace
}  // namespace velto::safe_eval
