// Language names, the providers, loop-clause extraction and the rendering
// of host values into Python source.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "safe_eval/safe_eval.h"
#include "template_parser/lang/host_value.h"
#include "template_parser/lang/lang.h"
#include "template_parser/lang/remembering_provider.h"

namespace velto::template_parser::lang {
namespace {

TEST(Languages, NamesCompareExactly) {
  // Names are matched byte for byte, with no case folding and no trimming, so 'Python' and '
  // python' name no language. JavaScript has two accepted names.
  const std::pair<const char*, std::optional<Lang>> cases[] = {
      {"python", Lang::Python}, {"php", Lang::Php},   {"js", Lang::JavaScript}, {"javascript", Lang::JavaScript},
      {"go", Lang::Go},         {"rust", Lang::Rust}, {"Python", std::nullopt}, {" python", std::nullopt},
      {"JS", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& [name, lang] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parse_lang(std::string_view(name)), lang);
  }
  // No name at all means Python, whereas the empty name above is a wrong one and gives no
  // language.
  EXPECT_EQ(parse_lang(std::nullopt), Lang::Python);
  // The message quotes the name as it was given. It lists 'js' but not the second spelling, so a
  // change to the supported languages must change this text too.
  EXPECT_EQ(unknown_language_message("JS"), "Unknown language: 'JS'. Supported: python, js, php, go, rust");
}

TEST(Languages, RefusingProvidersAnswerWithTheirMessages) {
  struct Case {
    Lang lang;
    const char* expr;
    const char* loop;
    const char* code;
  };
  // The texts are compared in full, so their wording is fixed by this test. Expressions are
  // refused for 'JavaScript/TypeScript', while the other two JavaScript messages name JavaScript
  // alone.
  const Case cases[] = {
      {Lang::Php, "PHP expression parsing is not yet implemented",
       "PHP foreach loop variable extraction is not yet implemented", "PHP code generation is not yet implemented"},
      {Lang::JavaScript, "JavaScript/TypeScript expression parsing is not yet implemented",
       "JavaScript for-loop variable extraction is not yet implemented",
       "JavaScript code generation is not yet implemented"},
      {Lang::Go,
       "Go expression parsing is not yet implemented. Expressions use Expr or CEL-Go syntax, not raw Go code.",
       "Go for-loop variable extraction is not yet implemented. Expressions use Expr or CEL-Go syntax, not raw Go "
       "code.",
       "Go code generation is not yet implemented"},
      {Lang::Rust,
       "Rust expression parsing is not yet implemented. Expressions use CEL-Rust, fasteval, or evalexpr syntax, not "
       "raw Rust code.",
       "Rust for-loop variable extraction is not yet implemented. Expressions use CEL-Rust, fasteval, or evalexpr "
       "syntax, not raw Rust code.",
       "Rust code generation is not yet implemented"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    ProviderHandle p = language_provider_for(c.lang);
    // An empty expression and, below, an empty list of values get the refusal too: the answer is
    // about the language and not about the input.
    EXPECT_EQ(p->parse_expression("").error().text, c.expr);
    EXPECT_EQ(p->extract_loop_variables("x in xs").error().text, c.loop);
    EXPECT_EQ(p->generate_code({}).error().text, c.code);
  }
  // A language that was not given gets the Python provider, which answers where the four above
  // refuse.
  ProviderHandle python = language_provider_for(Lang::NotGiven);
  EXPECT_EQ(python->generate_code({HostValue::integer(1)}).value(),
            "def generate_template():\n    body = [1,]\n    return body\n");
  auto parsed = python->parse_expression("a + b # c").value();
  ASSERT_EQ(parsed.used_variables.size(), 2u);
  // The 'a', the '+' and the two spaces take four bytes, so b starts at 4. The comment after it is
  // recorded apart from the reads.
  EXPECT_EQ(parsed.used_variables[1].start_index, 4u);
  ASSERT_EQ(parsed.comments.size(), 1u);
}

// What a token is expected to be. Offsets are bytes and the end is exclusive, while line and
// column start at 1 and the column counts characters: 'é' fills bytes 0 to 2 but takes one column.
struct TokenFact {
  std::string content;
  std::uint64_t start;
  std::uint64_t end;
  std::uint64_t line;
  std::uint64_t column;
};

// Compares position by position, so the tokens must come in the order of the facts. The ASSERT
// keeps the loop from indexing past a shorter list; it returns from this helper alone, and the
// calling test goes on.
void expect_tokens(const std::vector<Token>& tokens, const std::vector<TokenFact>& facts) {
  ASSERT_EQ(tokens.size(), facts.size());
  for (std::size_t i = 0; i < facts.size(); ++i) {
    EXPECT_EQ(tokens[i].content, facts[i].content);
    EXPECT_EQ(tokens[i].start_index, facts[i].start);
    EXPECT_EQ(tokens[i].end_index, facts[i].end);
    EXPECT_EQ(tokens[i].line_col, (LineCol{facts[i].line, facts[i].column}));
  }
}

TEST(PythonLoopClauses, TargetsAndReads) {
  struct Case {
    const char* each;
    std::vector<TokenFact> variables;
    std::vector<TokenFact> reads;
  };
  // A name bound by an earlier target is not a read from outside: of 'x in xs for y in x if y >
  // limit' xs and limit remain. The first iterable differs, as Python evaluates it before the
  // target exists, so 'x in x.y' does read x at byte 5. Names after a dot and the constant None
  // are not reads either.
  const Case cases[] = {
      {"x in xs", {{"x", 0, 1, 1, 1}}, {{"xs", 5, 7, 1, 6}}},
      {"x in xs for y in x if y > limit",
       {{"x", 0, 1, 1, 1}, {"y", 12, 13, 1, 13}},
       {{"xs", 5, 7, 1, 6}, {"limit", 26, 31, 1, 27}}},
      {"(a, (b, c)) in pairs", {{"a", 1, 2, 1, 2}, {"b", 5, 6, 1, 6}, {"c", 8, 9, 1, 9}}, {{"pairs", 15, 20, 1, 16}}},
      {"x in\nxs", {{"x", 0, 1, 1, 1}}, {{"xs", 5, 7, 2, 1}}},
      {"é in items if é", {{"\xC3\xA9", 0, 2, 1, 1}}, {{"items", 6, 11, 1, 6}}},
      {"tag in item.tags", {{"tag", 0, 3, 1, 1}}, {{"item", 7, 11, 1, 8}}},
      {"x  in  a.b ", {{"x", 0, 1, 1, 1}}, {{"a", 7, 8, 1, 8}}},
      {"x in x.y", {{"x", 0, 1, 1, 1}}, {{"x", 5, 6, 1, 6}}},
      {"_ in range", {{"_", 0, 1, 1, 1}}, {{"range", 5, 10, 1, 6}}},
      {"x in None", {{"x", 0, 1, 1, 1}}, {}},
      {" x in xs", {{"x", 1, 2, 1, 2}}, {{"xs", 6, 8, 1, 7}}},
      // A target is bound as Python reads it (full-width x is x), at its place.
      {"\xEF\xBD\x98 in xs if \xEF\xBD\x98 or x", {{"x", 0, 3, 1, 1}}, {{"xs", 7, 9, 1, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.each);
    auto result = python_extract_loop_variables(c.each);
    ASSERT_TRUE(result.ok()) << result.error().text;
    const auto& loop = result.value();
    expect_tokens(loop.variables, c.variables);
    expect_tokens(loop.used_variables, c.reads);
  }
}

TEST(PythonLoopClauses, Refusals) {
  // The last row has balanced counts of brackets in the wrong order. Put between parentheses as
  // the tail of a comprehension it would parse as a sum of two expressions, so it has to be
  // recognised as something other than one comprehension.
  const std::pair<const char*, const char*> cases[] = {
      {"[a, b] in pairs",
       "Invalid expression type in loop variable: expected variable name, tuple, or starred expression, but found: "
       "Discriminant(24)"},
      {"a.b in pairs",
       "Invalid expression type in loop variable: expected variable name, tuple, or starred expression, but found: "
       "Discriminant(20)"},
      {"() in xs",
       "Tag '<c-for>' 'each' attribute: each 'for ... in ...' clause must have at least one loop variable."},
      {"x in xs) + (1",
       "Tag '<c-for>' 'each' attribute must be a comprehension expression (e.g., 'target in iterable' or 'x in "
       "range(3) for y in range(2) if x > y')."},
  };
  for (const auto& [each, message] : cases) {
    SCOPED_TRACE(each);
    auto result = python_extract_loop_variables(each);
    ASSERT_TRUE(!result.ok());
    EXPECT_EQ(result.error().text, message);
  }
  // For a clause that breaks off and for an empty one it matters that they are refused; the
  // wording is left open.
  EXPECT_TRUE(!python_extract_loop_variables("x in").ok());
  EXPECT_TRUE(!python_extract_loop_variables("").ok());
}

// A clause is a comprehension's: a target the sandbox would refuse to bind
// is refused with its message at the target, an async clause as the sandbox
// refuses it, on the simple road and the sandbox's alike.
TEST(PythonLoopClauses, SandboxRefusals) {
  // The span is in bytes within the clause and its end is exclusive. Where it is empty the refusal
  // must carry no place at all, which is checked as strictly as a wrong place.
  struct Case {
    const char* each;
    const char* message;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> at;
  };
  // The span covers what is at fault and no more: for '(a, *format)' it is the starred target from
  // the '*' at 4 to 11, and for '(r := xs)' the assignment without its parentheses, 6 to 13. A
  // full-width name is reported in its plain spelling but at its place in the source, here 15
  // bytes for five characters.
  const Case cases[] = {
      {"call in xs", "SyntaxError: cannot bind sandbox name 'call'", std::pair{0, 4}},
      {"(a, format) in xs", "SyntaxError: cannot bind sandbox name 'format'", std::pair{4, 10}},
      // The runtime's comprehension takes no starred target, whatever its name.
      {"(a, *format) in xs",
       "Validation Error: Unsupported target type in comprehension: Starred { range: 4..11, value: Name { range: "
       "5..11, id: \"format\" } }",
       std::pair{4, 11}},
      {"*a, b in xs",
       "Validation Error: Unsupported target type in comprehension: Starred { range: 0..2, value: Name { range: 1..2, "
       "id: \"a\" } }",
       std::pair{0, 2}},
      // No assignment expression in any iterable, the first one included.
      {"q in (r := xs)", "SyntaxError: assignment expression cannot be used in a comprehension iterable expression",
       std::pair{6, 13}},
      {"q in xs for r in [(w := q)]",
       "SyntaxError: assignment expression cannot be used in a comprehension iterable expression", std::pair{17, 27}},
      {"q in xs for template in q", "SyntaxError: cannot bind sandbox name 'template'", std::pair{12, 20}},
      {"\xEF\xBD\x93\xEF\xBD\x8C\xEF\xBD\x89\xEF\xBD\x83\xEF\xBD\x85 in xs",
       "SyntaxError: cannot bind sandbox name 'slice'", std::pair{0, 15}},
      {"q in xs async for r in q", "Validation Error: Async comprehensions are not allowed for security reasons",
       std::nullopt},
      {"q in xs if (variable := q)", "SyntaxError: cannot bind sandbox name 'variable'", std::nullopt},
      {"q in xs for r in q if (\xEF\xBD\x91 := 1)",
       "SyntaxError: assignment expression cannot rebind comprehension iteration variable 'q'", std::nullopt},
      {"q in xs if (r := q) for r in [r]",
       "SyntaxError: assignment expression cannot rebind comprehension iteration variable 'r'", std::nullopt},
  };
  auto remembering = remembering_python_provider();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.each);
    // Both calls give the same type of result, so the direct function and the remembering provider
    // are held to one row of expectations.
    for (auto result : {python_extract_loop_variables(c.each), remembering->extract_loop_variables_in(c.each)}) {
      ASSERT_TRUE(!result.ok());
      const auto& refusal = result.error();
      EXPECT_EQ(refusal.text, c.message);
      // This must stop the test on a difference, because the place is dereferenced below.
      ASSERT_EQ(refusal.at.has_value(), c.at.has_value());
      if (c.at) {
        EXPECT_EQ(std::pair(refusal.at->start, refusal.at->end), *c.at);
      }
    }
  }
  // Near misses that must pass: a name that merely begins with a refused one, and an assignment in
  // a condition that binds a name no target uses.
  EXPECT_TRUE(python_extract_loop_variables("calls in xs").ok());
  EXPECT_TRUE(python_extract_loop_variables("q in xs if (w := q)").ok());
}

// Names and dotted paths skip the sandbox; every expression, on that road or
// not, gets the records the sandbox gives.
TEST(PythonExpressions, AgreeWithTheSandbox) {
  // Besides plain paths the list holds their near misses: keywords after a dot, spaces and line
  // breaks around a path, a digit where a name should start, and letters outside ASCII. A shortcut
  // that took one of these for a path would differ from the sandbox here.
  const char* const texts[] = {
      "x",
      " item.title ",
      "a.b.c_1.D",
      "_",
      "match.case",
      "__debug__",
      "print",
      "None",
      "True.x",
      "a.not",
      "not x",
      "a .b",
      "a. b",
      "a.",
      ".a",
      "a..b",
      "a.0",
      "0a",
      "x.y()",
      "\u00e9",
      "caf\xC3\xA9.x",
      "\tx",
      "x\n",
      "a # c",
      "a.b if c else d",
      "(a)",
      "",
      "   ",
      "lambda: q",
      "a.lambda",
      "x.yield",
      "async",
      "a.b.await",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto ours = python_parse_expression(text);
    // The sandbox is asked directly and serves as the reference, so the expected reads need not be
    // written out by hand.
    safe_eval::TransformResult sandbox = safe_eval::transform_expression(text);
    ASSERT_EQ(ours.ok(), sandbox.ok);
    if (!sandbox.ok) {
      // A refusal must carry the sandbox's own message, so a reader without the sandbox may not
      // word its own.
      EXPECT_EQ(ours.error().text, sandbox.error);
      continue;
    }
    const auto& parsed = ours.value();
    ASSERT_EQ(parsed.used_variables.size(), sandbox.output.used_variables.size());
    for (std::size_t i = 0; i < parsed.used_variables.size(); ++i) {
      const Token& got = parsed.used_variables[i];
      const safe_eval::Token& want = sandbox.output.used_variables[i];
      EXPECT_EQ(got.content, want.content);
      EXPECT_EQ(got.start_index, want.start_index);
      EXPECT_EQ(got.end_index, want.end_index);
      // The place is counted again from the text, which also checks that the line and column agree
      // with the byte offset.
      EXPECT_EQ(got.line_col, line_col_at(text, want.start_index));
    }
    // Assignments and comments are compared by number here; expect_sandbox_reads compares the
    // comments themselves.
    EXPECT_EQ(parsed.assigned_variables.size(), sandbox.output.assigned_variables.size());
    EXPECT_EQ(parsed.comments.size(), sandbox.output.comments.size());
  }
}

// Asked again, in a new text with the same bytes, in the same order or
// another, the remembering provider answers as the Python provider does,
// refusals included.
TEST(RememberingProvider, AnswersAsThePythonProviderDoes) {
  const ProviderHandle python = language_provider_for(Lang::Python);
  const ProviderHandle remembering = remembering_python_provider();
  // Accepted and refused texts are mixed, because a remembered refusal must come back as a refusal
  // with the same message.
  std::vector<std::string> expressions = {
      "x",
      "item.title",
      "[x.title for x in rows if x]",
      "(page.label or 0) - 0xE0",
      "a # c",
      "a\n+ b  # two\n",
      "(y := f(z))",
      "caf\xC3\xA9 + \xC3\xA9",
      "a +",
      "import os",
      "",
      "user.get('name', '\xE2\x80\x94')",
      // Long ones, as the Python formatter spreads them over lines.
      "(\n    (\n        page.label.title\n        or 0\n    )\n    - 0xE0  # note\n)\n",
      "call(\n    row.count,  # first\n    key=item.value,\n)",
      "[\n    x.title\n    for x in rows_of_the_page\n    if x.visible\n]  # kept\n",
  };
  std::vector<std::string> loops = {"x in xs", "(a, *b) in pairs if a", "k, v in d.items() for w in v", "x in",
                                    "[a] in b"};
  for (int round = 0; round < 3; ++round) {
    // The first round asks everything for the first time, the second repeats the order, and the
    // third reverses it, so an answer that depends on what was asked just before would show.
    if (round == 2) {
      std::reverse(expressions.begin(), expressions.end());
      std::reverse(loops.begin(), loops.end());
    }
    for (const std::string& text : expressions) {
      SCOPED_TRACE(text);
      const TokenText asked("  " + text);  // a new block every time
      // The part begins two bytes into its block, so offsets must be counted from the part and not
      // from the start of the storage.
      const TokenText part = asked.sub(2);
      auto want = python->parse_expression_in(part);
      auto got = remembering->parse_expression_in(part);
      ASSERT_EQ(want.ok(), got.ok());
      if (!want.ok()) {
        // The texts of refusals are compared in every round, so the remembered one is held to the
        // first one's wording.
        EXPECT_EQ(got.error().text, want.error().text);
        continue;
      }
      const auto& w = want.value();
      const auto& g = got.value();
      EXPECT_EQ(g.used_variables, w.used_variables);
      EXPECT_EQ(g.assigned_variables, w.assigned_variables);
      EXPECT_EQ(g.comments, w.comments);
      // What it remembers keeps no asked text alive.
      if (text.size() >= 48) {
        for (const Token& t : g.used_variables) {
          // A token whose bytes lie within the block that was asked about would share that block
          // and keep it in memory for as long as the answer is remembered.
          EXPECT_FALSE(t.content.data() >= asked.data() && t.content.data() < asked.data() + asked.size());
        }
      }
    }
    for (const std::string& each : loops) {
      SCOPED_TRACE(each);
      const TokenText asked(each);
      // A clause is asked about in a new block too, so a repeated question can be recognised by
      // its bytes and not by its address.
      auto want = python->extract_loop_variables_in(asked);
      auto got = remembering->extract_loop_variables_in(asked);
      ASSERT_EQ(want.ok(), got.ok());
      if (!want.ok()) {
        EXPECT_EQ(got.error().text, want.error().text);
        continue;
      }
      EXPECT_EQ(got.value().variables, want.value().variables);
      EXPECT_EQ(got.value().used_variables, want.value().used_variables);
    }
  }
}

// Many texts, so that the table grows, asked in one order and then in another.
TEST(RememberingProvider, FindsEveryTextItRemembers) {
  const ProviderHandle python = language_provider_for(Lang::Python);
  const ProviderHandle remembering = remembering_python_provider();
  std::vector<std::string> texts;
  // The texts are much alike, as in 'f(v12) # 5', and seven different comments are shared among
  // the 300. An answer found by a part of the text would bring back the wrong variable.
  for (int i = 0; i < 300; ++i) texts.push_back("f(v" + std::to_string(i) + ") # " + std::to_string(i % 7));
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
      // The second round steps by seven. As 7 and 300 have no common factor, k * 7 modulo 300
      // still reaches each text once, in another order.
      const std::string& text = texts[round == 0 ? k : (k * 7) % texts.size()];
      const TokenText asked(text);
      auto want = python->parse_expression_in(asked).value();
      auto got = remembering->parse_expression_in(asked).value();
      // Stops at the first text that differs, since a fault in the table would otherwise be
      // reported for hundreds of texts.
      ASSERT_EQ(got.used_variables, want.used_variables) << text;
      ASSERT_EQ(got.comments, want.comments) << text;
    }
  }
}

// Clauses with conditions, several targets or an iterable that is no
// plain path are read without the sandbox when they are simple; whatever
// road a clause takes, its targets, reads and refusals are the sandbox's.
TEST(PythonLoopClauses, SimpleClausesReadAsTheSandboxDoes) {
  // A path of 120 dotted links after 'a in y'. As that beginning is six bytes long, substr(6)
  // gives the links alone, and the last row below uses them twice for a path of 240 links.
  const std::string long_path = "a in y" + [] {
    std::string links;
    for (int i = 0; i < 120; ++i) links += ".b";
    return links;
  }();
  // Strings and not character pointers, because some rows are put together from the long path.
  const std::string cases[] = {
      // Read without the sandbox.
      "x in xs if x",
      "r in rows if r.visible and r.id > 3",
      "a, b in pairs if a if b",
      "a,b in pairs",
      "k, v in d.items()",
      "x in xs if x if x.y if not z",
      "x in f(a, key='if') if x in ys",
      "x in xs if(x)",
      "x in [a if b else c] if {'if': x}[x]",
      "x in xs if y == \"if\" or x < 'a'",
      "x in None",
      "x in not a if -x",
      "  item  in  items_3  if  item . ok  ",
      "x in xs if x" + long_path.substr(4),
      "match, case in xs if _",
      "a, a in xs if a",
      "x in x if x",
      // ... and near misses, which the sandbox answers.
      "x in xs if",
      "x in xs if x else y",
      "x in xs if a if",
      "x in if x",
      "x in xs if (x",
      "x in xs if x)",
      "x in xs) if (x",
      "x in xs if 'x",
      "x in a, b if x",
      "x in xs if x for y in x",
      "x in xs if (y := x)",
      "x in xs if x # if y",
      "x in xs if x\n",
      "x in xs\nif x",
      "x in xs if\tx",
      "x in xs if 1if x",
      "x in xs if lambda: 1",
      "x in xs if x.if",
      "x in xs if f'{x}'",
      "x in xs if \"a\\\"b\"",
      "x, in xs if x",
      "x ,y in xs if y",
      "call in xs if call",
      "x, format in xs if x",
      "None in xs if x",
      "x in xs async for y in x",
      "x in xs if caf\xC3\xA9",
      "\xC3\xA9 in xs if \xC3\xA9",
      "a in y" + long_path.substr(6) + long_path.substr(6) + " if a",
  };
  for (const std::string& each : cases) {
    SCOPED_TRACE(each);
    const TokenText asked(each);
    // The expected answer comes from the sandbox's own reading of the clause, while the call below
    // chooses its road itself.
    auto want = python_sandbox_loop_clause_in(asked);
    auto got = python_extract_loop_variables_in(asked);
    // The message printed on a difference is that of the side that refused, as the other has no
    // error to show.
    ASSERT_EQ(got.ok(), want.ok()) << (want.ok() ? got.error().text : want.error().text);
    if (!want.ok()) {
      EXPECT_EQ(got.error().text, want.error().text);
      // The messages must be equal, and the two refusals must agree on whether they have a place.
      EXPECT_EQ(got.error().at.has_value(), want.error().at.has_value());
      continue;
    }
    EXPECT_EQ(got.value().variables, want.value().variables);
    EXPECT_EQ(got.value().used_variables, want.value().used_variables);
    for (const Token& t : got.value().used_variables) {
      // Counted again from the clause, so that an error common to both roads would be noticed too.
      EXPECT_EQ(t.line_col, line_col_at(each, t.start_index));
    }
  }
  // The common forms are the simple road's.
  for (const char* each :
       {"x in xs if x", "r in rows if r.visible and r.id > 3", "a, b in pairs if a if b", "k, v in d.items()"}) {
    // The comparisons above would pass even if each clause went to the sandbox. This asks the
    // simple road directly, so losing the shortcut for these forms fails the test.
    EXPECT_TRUE(python_simple_loop_clause_in(TokenText(each)).has_value()) << each;
  }
}

TEST(PythonLoopClauses, LineColumnOfAnOffset) {
  EXPECT_EQ(line_col_at("ab\ncd", 4), (LineCol{2, 2}));
  // A carriage return by itself takes a column and starts no line.
  EXPECT_EQ(line_col_at("a\rb", 2), (LineCol{1, 3}));
  EXPECT_EQ(line_col_at("\xC3\xA9x", 2), (LineCol{1, 2}));
  EXPECT_EQ(line_col_at("\xC3\xA9x", 1), (LineCol{1, 1}));  // inside a character
  EXPECT_EQ(line_col_at("ab", 99), (LineCol{1, 3}));        // clamped
}

TEST(HostValues, RenderingIsExact) {
  using H = HostValue;
  // Lists and tuples end in a comma, which Python needs in '(True,)' to make a tuple of one, while
  // empty ones and the arguments of calls have none. In text values backslashes and double quotes
  // are escaped, the latter so that they cannot end the triple quotes. A carriage return is
  // written as an escape because Python turns a bare one in source into a line feed; line feeds
  // and tabs stay as they are.
  const std::pair<std::vector<H>, const char*> cases[] = {
      {{H::call("f", {H::text_value("a\\b")}), H::integer(7), H::tuple({H::boolean(true)})},
       "[f(\"\"\"a\\\\b\"\"\"), 7, (True,),]"},
      {{}, "[]"},
      {{H::tuple({}), H::list({}), H::raw(""), H::text_value("")}, "[(), [], , \"\"\"\"\"\",]"},
      {{H::text_value("\\\"")}, "[\"\"\"\\\\\\\"\"\"\",]"},
      {{H::text_value("\r\n\t")}, "[\"\"\"\\r\n\t\"\"\",]"},
      {{H::integer(std::numeric_limits<std::uint64_t>::max()), H::integer(0)}, "[18446744073709551615, 0,]"},
      {{H::quoted("a\"b"), H::boolean(false)}, "[\"a\"b\", False,]"},
      {{H::list({H::tuple({H::call("g", {}), H::integer(1)})})}, "[[(g(), 1,),],]"},
      {{H::call("h", {H::integer(1), H::integer(2)})}, "[h(1, 2),]"},
  };
  for (const auto& [items, text] : cases) {
    SCOPED_TRACE(text);
    // The comparison is exact down to commas and spaces, since the result is Python source.
    EXPECT_EQ(render_host_list(items), text);
  }
  // Gives the text of the items one by one, without brackets or commas, unlike the list form
  // above.
  EXPECT_EQ(render_host_value({H::raw("x"), H::integer(2)}), (std::vector<std::string>{"x", "2"}));
}

// The provider reads common expressions without the sandbox; whatever way it
// takes, its answer is the sandbox's own.
void expect_sandbox_reads(const std::string& text) {
  // Names the text in the messages of a failure, which generated expressions need, as their text
  // is written nowhere else.
  SCOPED_TRACE(text);
  // The sandbox's answer is the expected one, so a test adds a case by giving its text alone,
  // whether it is valid or not.
  const safe_eval::TransformResult sandbox = safe_eval::transform_expression(text);
  const auto ours = python_parse_expression(text);
  // Null stands for a refusal, and the ASSERT below makes sure that it is dereferenced only when
  // both sides accept the text.
  const ParsedExpression* parsed = ours.ok() ? &ours.value() : nullptr;
  ASSERT_EQ(parsed != nullptr, sandbox.ok) << sandbox.error;
  if (!sandbox.ok) {
    EXPECT_EQ(ours.error().text, sandbox.error);
    return;
  }
  ASSERT_EQ(parsed->used_variables.size(), sandbox.output.used_variables.size());
  for (std::size_t i = 0; i < parsed->used_variables.size(); ++i) {
    const Token& a = parsed->used_variables[i];
    const safe_eval::Token& b = sandbox.output.used_variables[i];
    EXPECT_EQ(a.content, b.content);
    EXPECT_EQ(a.start_index, b.start_index);
    EXPECT_EQ(a.end_index, b.end_index);
    // The two sides have their own types of token, so the sandbox's line and column are put into a
    // LineCol before they are compared.
    EXPECT_EQ(a.line_col, (LineCol{b.line_col.line, b.line_col.column}));
  }
  EXPECT_EQ(parsed->assigned_variables.size(), sandbox.output.assigned_variables.size());
  ASSERT_EQ(parsed->comments.size(), sandbox.output.comments.size());
  for (std::size_t i = 0; i < parsed->comments.size(); ++i) {
    // A comment holds two tokens, the whole and its value. They are paired with the sandbox's so
    // that one loop checks content, offsets, line and column of both.
    const Token* ours_parts[] = {&parsed->comments[i].token, &parsed->comments[i].value};
    const safe_eval::Token* theirs[] = {&sandbox.output.comments[i].token, &sandbox.output.comments[i].value};
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(ours_parts[k]->content, theirs[k]->content);
      EXPECT_EQ(ours_parts[k]->start_index, theirs[k]->start_index);
      EXPECT_EQ(ours_parts[k]->end_index, theirs[k]->end_index);
      EXPECT_EQ(ours_parts[k]->line_col, (LineCol{theirs[k]->line_col.line, theirs[k]->line_col.column}));
    }
  }
}

TEST(PythonProvider, ExpressionReadsAreTheSandboxs) {
  // The groups are for the reader: each row is checked in the same way whichever road it takes, so
  // a row stays valid when the shortcut learns to read more or less. A near miss is a small step
  // from an accepted form, such as 'a is not not b' beside 'a is not None', or 'f(a=1, b)' beside
  // 'f(a, b=1,)'. When the shortcut learns a new form, add it with its near misses.
  const char* cases[] = {
      // Read without the sandbox.
      "x",
      " item.title ",
      "user.name | default('guest')",
      "\"%.2f\" % item.price",
      "item.price > 10",
      "a and not b",
      "not not a",
      "not -a",
      "-a ** -b",
      "a+++b",
      "f()",
      "f(a, b,)",
      "a.b(c).d(e)(g)",
      "f (x) . y",
      "(a + b) * c",
      "((a))",
      "a < b < c",
      "a != b == c",
      "a // b << c >> d & e ^ f",
      "0 + 10 + 2.5",
      "True or None or False",
      "'' + \"\"",
      "len(items) >= 1 or count",
      "f(not a, (not b))",
      "a and(b)or c",
      "'x' and y",
      "match + case + type + _",
      // Containers, subscripts, keyword arguments, membership, identity,
      // conditionals and broken lines, as the Python formatter writes them.
      "a in b",
      "x3 in pages",
      "a not in b.c",
      "a is not None",
      "a is b is not c",
      "a in(b)",
      "not a in b",
      "a if b else c",
      "'x' if a.b else 'y'",
      "a if not b else not c",
      "a if b else c if d else e",
      "(a if b else c).d",
      "f(a if b else c)",
      "a + b if c else d",
      "a[0]",
      "a.b[c]",
      "cart.body.label[0:3]",
      "a[:]",
      "a[::2]",
      "a[1:2:3]",
      "a[b, c:d]",
      "a[b][c](d)[e]",
      "a[b,]",
      "f(x=1)",
      "f(a, key=\"v\")",
      "f(a = 1, b=c.d)",
      "f(a, b=1,)",
      "f(context=1)",
      "f(a==b)",
      "()",
      "(a,)",
      "(a, b)",
      "(a, b)[0]",
      "[]",
      "[a, b.c]",
      "[1, 2, 3,]",
      "{}",
      "{'a': link.id, 'b': [1, 2, 3]}",
      "{a: b, c: d,}",
      "'x'.upper()",
      "'x'.join(a)",
      "0xE0",
      "0X1f",
      "(\n(\npage.label\nor 0\n)\n- 0xE0\n)\n",
      "products[\npost.id\n]\n",
      "{\n'a': page,\n'b': [1, 2, 3],\n}\n",
      "f(\n  a,\n  b=c,\n)",
      "a\n.b\n.c",
      "x\n",
      "\n\nx",
      "a if b\nelse c",
      "(a\nif b\nelse c)",
      // ... and their near misses.
      "a is not not b",
      "a not b",
      "a in not b",
      "a is",
      "not in a",
      "a if b",
      "a if b else",
      "a if b if c else d else e",
      "f(a=1, b)",
      "f(a=1, a=2)",
      "f(if=1)",
      "f(True=1)",
      "f((a)=1)",
      "f(a=)",
      "f(*a, b=1)",
      "a[]",
      "a[1:2:3:4]",
      "a[b:=c]",
      "{a}",
      "{a: b, c}",
      "{**a}",
      "[*a]",
      "[x for x in y]",
      "(x for x in y)",
      "(a,,)",
      "[,]",
      "{,}",
      "0x",
      "0x_1",
      "0x1_0",
      "0xE0.real",
      "0xg",
      "'a\nb'",
      "\"a\nb\"",
      "'a' 'b'",
      "(a\n",
      "a\r\nb",
      "a\tb",
      "f(a)(b=1)(c, d=2)",
      "a[b](c=d)",
      "x if y else lambda: z",
      "a, b",
      "{'a': 1}['a']",
      "[1][0]",
      // Comments, where a space may stand.
      "user # note\n",
      "product.price.title # note\n",
      "a  # c",
      "a # c  ",
      "a # c  \n",
      "(a # one\n+ b) # two",
      "f(a, # c\nb)",
      "[a, # c\nb]",
      "x if y # c\nelse z",
      "a # c\n# d\n",
      "a # c\n\n# d",
      "a #",
      "a #\n",
      "'#' + a",
      "a # 'x",
      "a # \"x\"",
      "#",
      "# only\n",
      "# c\na",
      "a # c \\",
      "a # caf\xC3\xA9",
      "a # c\r\n",
      "a # c\tb",
      "f(x=1 # c\n)",
      "a[1 # c\n:2]",
      "{'k': # c\nv}",
      "a.# c\nb",
      "a # one # two",
      // Either path, and what only the sandbox reads: accepted or refused with its message.
      "",
      " ",
      "a <> b",
      "a < not b",
      "a + not b",
      "-not a",
      "a ! = b",
      "a = b",
      "a => b",
      "x := 1",
      "(y := x)",
      "a if b else c",
      "a is b",
      "a not in b",
      "a[0]",
      "a.b[c]",
      "'x'.upper()",
      "f'{x}'",
      "b'x'",
      "'a' 'b'",
      "1and 2",
      "1.",
      "1.5.real",
      "00",
      "07",
      "1_000",
      "0x1f",
      "1e3",
      "a..b",
      "a.not",
      "a.True",
      "None(x)",
      "True.real",
      "f(,)",
      "f(a,,)",
      "f(x=1)",
      "f(*a)",
      "()",
      "(a, b)",
      "[a]",
      "{a}",
      "lambda: a",
      "a # c",
      "a\nb",
      "\u00e9t\u00e9",
      "await a",
      "a @ b",
      "...",
      "a and",
      "(a",
      "a)",
      "a) + (b",
      "'abc",
      "'a\\'b'",
      "not",
      "a not b",
      "f(a for a in b)",
      "a.b(c d)",
  };
  for (const char* c : cases) expect_sandbox_reads(c);
}

TEST(PythonProvider, GeneratedExpressionReadsAreTheSandboxs) {
  // The fixed seed makes a failure repeatable with the same build. Draws inside one '+' expression
  // are made in an order the compiler chooses, so another compiler may generate other texts.
  std::mt19937 rng(29);
  // Includes halves of things, such as a lone quote, an opening bracket or '0x', which can join
  // with their neighbours into tokens that no list of cases would think of.
  const std::vector<std::string> pieces = {
      "a",  "b.c",    "f(", ")",  "(",   ",",   " ",     "  ",   "+",    "-",  "*",  "**",   "/",     "//",  "%",  "|",
      "&",  "^",      "~",  "<",  ">",   "<=",  ">=",    "==",   "!=",   "<<", ">>", "and",  "or",    "not", "in", "is",
      "if", "else",   "0",  "12", "3.5", "'s'", "\"t\"", "True", "None", ".",  ".d", "[",    "]",     "=",   ":",  "x1",
      "_y", "lambda", "#",  "'",  "9a",  "\n",  "{",     "}",    "0x",   "k=", "*",  "else", "# c\n", "#",
  };
  // Expressions of the common part, built to be valid, with a fault put in now and then.
  const std::vector<std::string> atoms = {"a",      "b.c",    "f()",    "g(a, 'x')", "h.i(j).k", "0",    "7",
                                          "2.5",    "'s'",    "\"%d\"", "True",      "None",     "_z",   "a[0]",
                                          "b[1:c]", "f(k=a)", "[]",     "{}",        "()",       "0xE0", "'x'.y"};
  const std::vector<std::string> ops = {
      "+",  "-",  "*",  "**", "/",  "//", "%",   "|",  "&",  "^",      "<",  ">",
      "<=", ">=", "==", "!=", "<<", ">>", "and", "or", "in", "not in", "is", "is not"};
  // A std::function, because the lambda calls itself by name, which a lambda held in an auto
  // variable cannot do while it is being defined.
  std::function<std::string(int)> build = [&](int depth) -> std::string {
    std::string out;
    // One to four operands, joined by operators drawn at random.
    const int terms = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < terms; ++k) {
      // The spaces are drawn too, so a word operator may run into its operands: 'a', 'or' and 'a'
      // can become the single name 'aora'. That does no harm, as the sandbox decides what the text
      // means.
      if (k > 0) out += (rng() % 2 ? " " : "") + ops[rng() % ops.size()] + (rng() % 2 ? " " : "");
      // Picks 0 and 1 put a prefix before the operand and then take an atom. Picks 2 to 6 nest,
      // and at depth 3 they take an atom as well, which bounds the recursion.
      const unsigned pick = rng() % 10;
      if (pick == 0) out += "not ";
      if (pick == 1) out += "-";
      if (depth < 3 && pick == 2) {
        out += "(" + build(depth + 1) + ")";
      } else if (depth < 3 && pick == 3) {
        out += "f(" + build(depth + 1) + ", " + build(depth + 1) + ")";
      } else if (depth < 3 && pick == 4) {
        // The line feed stands inside brackets, where Python lets an expression go on over several
        // lines.
        out += "[" + build(depth + 1) + ",\n" + build(depth + 1) + "][" + build(depth + 1) + ":]";
      } else if (depth < 3 && pick == 5) {
        // The parentheses allow the break before 'else' and keep the conditional a single operand
        // of the operators around it.
        out += "(" + build(depth + 1) + " if " + build(depth + 1) + "\nelse " + build(depth + 1) + ")";
      } else if (depth < 3 && pick == 6) {
        out += "{" + build(depth + 1) + ": " + build(depth + 1) + "}.g(x=" + build(depth + 1) + ")";
      } else {
        out += atoms[rng() % atoms.size()];
      }
    }
    return out;
  };
  for (int n = 0; n < 3000; ++n) {
    std::string text = build(0);
    // About one text in eight gets a stray piece at a random place. The '+ 1' lets it land after
    // the last byte too.
    if (rng() % 8 == 0) text.insert(rng() % (text.size() + 1), pieces[rng() % pieces.size()]);
    expect_sandbox_reads(text);
  }
  // The second half draws one to nine pieces with no regard for grammar, to check refusals and
  // texts that are valid by accident.
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int count = 1 + static_cast<int>(rng() % 9);
    for (int k = 0; k < count; ++k) {
      text += pieces[rng() % pieces.size()];
      if (rng() % 2) text += ' ';
    }
    expect_sandbox_reads(text);
  }
}

// Reading text a token holds gives the same tokens; those of the common forms
// share the token's storage instead of copying their text.
TEST(PythonProvider, ReadsOfATokenTextAreTheSameAndShareItsStorage) {
  struct Case {
    const char* text;
    bool loop;
    bool shared;  // the common forms, read without the sandbox
  };
  // Both kinds of question have rows of both kinds of storage. Non-ASCII names, comprehensions and
  // clauses with nested targets or a second 'for' must give equal tokens too, but not ones that
  // share the text.
  const Case cases[] = {
      {"item.title", false, true},
      {" a.b(c, 'x') > 10 ", false, true},
      {"a if b else c", false, true},
      {"caf\xC3\xA9.x", false, false},
      {"[x.a for x in rows if x]", false, false},
      {"tag in item.tags", true, true},
      {"x in xs for y in x if y > limit", true, false},
      {"(a, (b, c)) in pairs", true, false},
  };
  const ProviderHandle provider = language_provider_for(Lang::Python);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The text inside a longer one, as a template's expressions are.
    const TokenText source(std::string("<<") + c.text + ">>");
    // Cuts the two marks off both ends: the start is 2 and the length is the whole less four
    // bytes.
    const TokenText text = source.sub(2, source.size() - 4);
    std::vector<Token> plain, in;
    if (c.loop) {
      // Asked with a plain view, which brings no storage to share, this gives the answer that the
      // other is compared with.
      auto a = python_extract_loop_variables(text.view()).value();
      auto b = provider->extract_loop_variables_in(text).value();
      plain = a.variables;
      // The targets come first and the reads after them, in both lists, so that one comparison
      // covers the two.
      plain.insert(plain.end(), a.used_variables.begin(), a.used_variables.end());
      in = b.variables;
      in.insert(in.end(), b.used_variables.begin(), b.used_variables.end());
    } else {
      plain = python_parse_expression(text.view()).value().used_variables;
      in = provider->parse_expression_in(text).value().used_variables;
    }
    // With no tokens the loop below would check nothing and the case would pass without a reason.
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in, plain);
    for (const Token& t : in) {
      // Sharing is seen from the address: the token's bytes begin inside the block of the longer
      // source.
      const bool inside = t.content.data() >= source.data() && t.content.data() < source.data() + source.size();
      // Checked in both directions: a token of a common form must not be a copy, and one of the
      // other forms must not point into the source.
      EXPECT_EQ(inside, c.shared) << t.content;
    }
  }
}

}  // namespace
}  // namespace velto::template_parser::lang
