// Expression and module parsing: node kinds and ranges, precedence (checked
// through the generator), the refusals with their messages, and the limits.
#include <gtest/gtest.h>

#include <string>

#include "pyast/debug_dump.h"
#include "pyast/generator.h"
#include "pyast/parser.h"

namespace velto::pyast {
namespace {

// Parses and generates again in one step. A refused text fails the test and returns an empty
// string, which matches none of the printed forms below.
std::string reprint(std::string_view src) {
  ParseOutcome r = parse_expression(src);
  EXPECT_TRUE(r.ok) << src << ": " << r.error.display();
  return r.ok ? generate_source(r.parsed.body) : std::string();
}

TEST(Parser, PrecedenceSurvivesAReprint) {
  struct Case {
    const char* src;
    const char* printed;
  };
  // Parentheses follow the tree, not the source. a - (b - c) keeps its pair, while (a - b) - c
  // loses it because minus groups to the left; f(*a or b, **c) even gains a pair, since the star
  // covers the whole a or b. The blank in 1 .real must stay, because in 1.real the point would be
  // read as part of the number.
  const Case cases[] = {
      {"(a + b) * c", "(a + b) * c"},
      {"a + (b * c)", "a + b * c"},
      {"a - (b - c)", "a - (b - c)"},
      {"(a - b) - c", "a - b - c"},
      {"(a ** b) ** c", "(a ** b) ** c"},
      {"a ** -b", "a ** -b"},
      {"-(a ** b)", "-a ** b"},
      {"(-a) ** b", "(-a) ** b"},
      {"not (a and b) or c", "not (a and b) or c"},
      {"a < (b < c)", "a < (b < c)"},
      {"a not in b is not c", "a not in b is not c"},
      {"(a if b else c) if d else e", "(a if b else c) if d else e"},
      {"a if b else (c if d else e)", "a if b else c if d else e"},
      {"(lambda: x)()", "(lambda: x)()"},
      {"(a, b)", "a, b"},
      {"((a, b),)", "(a, b),"},
      {"x[(1, 2)]", "x[1, 2]"},
      {"x[()]", "x[()]"},
      {"x[1:2, ::3]", "x[1:2, ::3]"},
      {"f(x for x in y)", "f(x for x in y)"},
      {"(x for x in y if a if b)", "(x for x in y if a if b)"},
      {"{**a, 'b': 1}", "{**a, 'b': 1}"},
      {"{*a, b}", "{*a, b}"},
      {"[*a, *b]", "[*a, *b]"},
      {"(await x).y", "(await x).y"},
      {"1 .real", "1 .real"},
      {"1.5.real", "1.5.real"},
      {"lambda a, /, b=1, *c, d, e=2, **f: 0", "lambda a, /, b=1, *c, d, e=2, **f: 0"},
      {"lambda *, a: a", "lambda *, a: a"},
      {"(yield)", "(yield)"},
      {"(yield from (a, b))", "(yield from (a, b))"},
      {"f(*a or b, **c)", "f(*(a or b), **c)"},
      {"(x := 1)", "(x := 1)"},
      {"a @ b // c % d", "a @ b // c % d"},
      {"a | b ^ c & d << e", "a | b ^ c & d << e"},
      {"~-+x", "~-+x"},
      {"... , None, True", "..., None, True"},
  };
  for (const Case& c : cases) EXPECT_EQ(reprint(c.src), c.printed) << c.src;
}

TEST(Parser, RangesFollowTheFirstAndLastToken) {
  struct Case {
    const char* src;
    ExprKind kind;
    std::uint32_t start, end;
  };
  // Ranges are byte offsets with an exclusive end. Grouping parentheses don't belong to the node
  // inside, so (a) is a Name at 1..2, but a node whose first token is a parenthesis starts there:
  // (a).b is 0..5. A tuple owns its parentheses, and without them its trailing comma, so "1, 2,"
  // ends at 5.
  const Case cases[] = {
      {"(a).b", ExprKind::Attribute, 0, 5},       {"(a) + (b)", ExprKind::BinOp, 0, 9},
      {"(x := 1)", ExprKind::NamedExpr, 1, 7},    {"(a)", ExprKind::Name, 1, 2},
      {"(1, 2)", ExprKind::Tuple, 0, 6},          {"1, 2,", ExprKind::Tuple, 0, 5},
      {"f(x)[1:2]", ExprKind::Subscript, 0, 9},   {"'a' 'b'", ExprKind::Constant, 0, 7},
      {"'a' f'{x}'", ExprKind::JoinedStr, 0, 10}, {"[x for x in y]", ExprKind::ListComp, 0, 14},
      {"lambda: (x)", ExprKind::Lambda, 0, 11},   {"not (x)", ExprKind::UnaryOp, 0, 7},
  };
  for (const Case& c : cases) {
    ParseOutcome r = parse_expression(c.src);
    ASSERT_TRUE(r.ok) << c.src << ": " << r.error.display();
    EXPECT_EQ(r.parsed.body->kind, c.kind) << c.src;
    EXPECT_EQ(r.parsed.body->start, c.start) << c.src;
    EXPECT_EQ(r.parsed.body->end, c.end) << c.src;
  }
}

TEST(Parser, FieldsOfFStringsAndTStrings) {
  ParseOutcome r = parse_expression("f'a{{{x!r:>{w}}}}b' 'c'");
  ASSERT_TRUE(r.ok) << r.error.display();
  // A doubled brace decodes to one but takes two bytes of source, so the constant a{ covers 2..5.
  // The second literal's c joins the last constant, which therefore runs from 15 to 23 across the
  // closing quote and the gap. Conversion 114 is the character code of r; -1 stands for no
  // conversion.
  EXPECT_EQ(debug_dump(r.parsed.body),
            "JoinedStr { range: 0..23, values: [Constant { range: 2..5, value: Str(\"a{\") }, FormattedValue { "
            "range: 5..15, value: Name { range: 6..7, id: \"x\" }, conversion: 114, format_spec: JoinedStr { range: "
            "10..14, values: [Constant { range: 10..11, value: Str(\">\") }, FormattedValue { range: 11..14, value: "
            "Name { range: 12..13, id: \"w\" }, conversion: -1, format_spec: None }] } }, Constant { range: 15..23, "
            "value: Str(\"}bc\") }] }");
  ParseOutcome d = parse_expression("f'{ x = }'");
  ASSERT_TRUE(d.ok);
  auto* field = as<FormattedValue>(as<JoinedStr>(d.parsed.body)->values[0]);
  // The = form keeps the text up to and including the sign, with the blanks on both sides, and
  // takes the r conversion though none is written.
  EXPECT_EQ(field->debug_text, " x = ");
  EXPECT_EQ(field->conversion, 'r');
  // A single-quoted format specifier ends at a line end (Python 3.12); the brace may follow
  // after blank lines and comments, nothing else may.
  ParseOutcome s = parse_expression("f\"{x:ab # c\n # z\n }\"");
  ASSERT_TRUE(s.ok) << s.error.display();
  auto* spec = as<FormattedValue>(as<JoinedStr>(s.parsed.body)->values[0])->format_spec;
  // Inside the specifier the # is plain text, so "# c" belongs to the value. On the following
  // line, after the specifier has ended, "# z" is a comment and is skipped.
  EXPECT_EQ(as<Constant>(spec->values[0])->text, "ab # c");
  EXPECT_FALSE(parse_expression("f\"{x:a\nb}\"").ok);
  ParseOutcome t = parse_expression("t'{x + 1:>3}'");
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.parsed.body->kind, ExprKind::TemplateStr);
  // Template strings share the JoinedStr and FormattedValue node types with f-strings and differ
  // in kind; expr_text keeps the expression as written in the source.
  EXPECT_EQ(as<FormattedValue>(as<JoinedStr>(t.parsed.body)->values[0])->expr_text, "x + 1");
}

TEST(Parser, StringValuesAreDecoded) {
  struct Case {
    const char* src;
    std::string value;
  };
  const Case cases[] = {
      {"'\\x41\\101\\u00e9\\U0001F600\\N{BULLET}\\n\\q'", "AA\xc3\xa9\xf0\x9f\x98\x80\xe2\x80\xa2\n\\q"},
      {"r'\\n\\''", "\\n\\'"},
      {"b'\\xff\\u'", std::string("\xff\\u")},
      {"'a\\\nb'", "ab"},
      {"'\\N{latin small letter a}'", "a"},
      {"'''a\r\nb\rc'''", "a\nb\nc"},
      {"r'''a\r\nb'''", "a\nb"},
      {"'a\\\r\nb'", "ab"},
  };
  for (const Case& c : cases) {
    ParseOutcome r = parse_expression(c.src);
    ASSERT_TRUE(r.ok) << c.src << ": " << r.error.display();
    ASSERT_EQ(r.parsed.body->kind, ExprKind::Constant);
    EXPECT_EQ(as<Constant>(r.parsed.body)->text, c.value) << c.src;
  }
}

TEST(Parser, RefusalsNameTheOffendingStretch) {
  struct Case {
    std::string src;
    const char* display;
  };
  // An error at the end of input has an empty range there, as 3..3 for "x +". The others cover the
  // stretch to blame: for the generator argument, 1..14 runs from the opening bracket to the end
  // of y, and for f(**a, *b) it is the star alone. "print 1" gets the comma hint only inside
  // parentheses.
  const Case cases[] = {
      {"x +", "invalid syntax at byte range 3..3"},
      {"*a, b", "invalid syntax at byte range 0..1"},
      {"(*a)", "cannot use starred expression here at byte range 1..3"},
      {"x := 1", "invalid syntax at byte range 2..4"},
      {"(a.b := 1)", "cannot use assignment expressions with attribute at byte range 1..4"},
      {"f(a=1, b)", "positional argument follows keyword argument at byte range 7..8"},
      {"f(**a, *b)", "iterable argument unpacking follows keyword argument unpacking at byte range 7..8"},
      {"f(x for x in y, 1)", "Generator expression must be parenthesized at byte range 1..14"},
      {"f(a.b=1)", "expression cannot contain assignment, perhaps you meant \"==\"? at byte range 2..5"},
      {"[1 for f() in y]", "cannot assign to function call at byte range 7..10"},
      {"lambda *: 0", "named arguments must follow bare * at byte range 8..9"},
      {"lambda a=1, b: 0", "parameter without a default follows parameter with a default at byte range 12..13"},
      {"a if b", "expected 'else' after 'if' expression at byte range 6..6"},
      {"f'{}'", "f-string: valid expression required before '}' at byte range 3..4"},
      {"f'{x!z}'", "f-string: invalid conversion character 'z': expected 's', 'r', or 'a' at byte range 5..6"},
      {"'a' b'b'", "cannot mix bytes and nonbytes literals at byte range 0..8"},
      {"b'\xc3\xa9'", "bytes can only contain ASCII literal characters at byte range 2..4"},
      {"'\\N{no such name}'", "invalid escape: unknown Unicode character name at byte range 1..17"},
      {"'\\x4'", "invalid escape: truncated \\xXX escape at byte range 1..4"},
      {"x[]", "invalid syntax at byte range 2..3"},
      {"print 1", "invalid syntax at byte range 6..7"},
      {"(print 1)", "invalid syntax. Perhaps you forgot a comma? at byte range 7..8"},
  };
  for (const Case& c : cases) {
    ParseOutcome r = parse_expression(c.src);
    ASSERT_FALSE(r.ok) << c.src;
    // The displayed text joins message and range, so one comparison checks both.
    EXPECT_EQ(r.error.display(), c.display) << c.src;
  }
}

TEST(Parser, DeepNestingIsRefusedNotOverflowed) {
  struct Case {
    std::string src;
    const char* message;
  };
  std::string sum;
  // Plus groups to the left, so each sign wraps everything before it in another node. The 1500
  // terms give a tree over 1000 levels deep without any bracket or prefix operator, and that depth
  // has its own message.
  for (int i = 0; i < 1500; ++i) sum += "x+";
  const Case cases[] = {
      {std::string(10000, '(') + "x" + std::string(10000, ')'), "too many nested parentheses"},
      {std::string(5000, '-') + "x", "too many nested expressions (more than 1000 levels)"},
      {sum + "x", "expression nested too deeply (more than 1000 levels)"},
  };
  for (const Case& c : cases) {
    ParseOutcome r = parse_expression(c.src);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, c.message);
  }
  // CPython's own bracket limit: 200 levels parse.
  EXPECT_TRUE(parse_expression(std::string(200, '(') + "x" + std::string(200, ')')).ok);
  // Prefix operators count against the limit of 1000 levels, not the bracket limit, so 900 of them
  // parse.
  EXPECT_TRUE(parse_expression(std::string(900, '-') + "x").ok);
}

TEST(Parser, ModuleOfExpressionStatements) {
  ParseOutcome r = parse_module("a\n\n# c\nb; c(\n  1)\nx((\n  y\n))\n");
  ASSERT_TRUE(r.ok) << r.error.display();
  // The four are a, b, c(1) and x(y): a semicolon separates statements on one line, and line
  // breaks inside brackets don't end one.
  ASSERT_EQ(r.parsed.statements.size(), 4u);
  EXPECT_EQ(generate_source(r.parsed.statements[3]), "x(y)");
  EXPECT_EQ(parse_module("  a").error.message, "unexpected indent");
  // A last line of blanks: fine for a module, an indent for one expression.
  EXPECT_TRUE(parse_module("a\n  ").ok);
  // Blanks that end the text with no line break after them count as an indented line; with the
  // break, in the next check, they are just a blank line.
  EXPECT_EQ(parse_expression("a\n  ").error.message, "unexpected indent");
  EXPECT_TRUE(parse_expression("a\n  \n").ok);
  // A backslash at the last line end promises another line and none follows. A single blank after
  // it, as in the next check, is enough of a line.
  EXPECT_EQ(parse_expression("a \\\n").error.message, "unexpected EOF while parsing");
  EXPECT_TRUE(parse_expression("a \\\n ").ok);
  EXPECT_FALSE(parse_module("a b").ok);
}

TEST(Parser, KindNumberingFollowsPythonsAstOrder) {
  // Four spot checks along the enumeration: inserting or removing a kind ahead of one of them
  // shifts its number and fails here.
  EXPECT_EQ(static_cast<int>(ExprKind::BoolOp), 0);
  EXPECT_EQ(static_cast<int>(ExprKind::Constant), 19);
  EXPECT_EQ(static_cast<int>(ExprKind::List), 24);
  EXPECT_EQ(static_cast<int>(ExprKind::Slice), 26);
}

}  // namespace
}  // namespace velto::pyast
