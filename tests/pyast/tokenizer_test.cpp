// Token streams: every kind, f-string nesting, and the refused inputs.
#include <gtest/gtest.h>

#include <string>

#include "pyast/tokenizer.h"

namespace velto::pyast {
namespace {

// Kinds joined by blanks, with the text of OP tokens: "NAME OP(=) NUMBER".
std::string kinds(std::string_view src) {
  TokenizeResult r = tokenize(src);
  EXPECT_TRUE(r.ok) << src << ": " << r.error.display();
  std::string out;
  for (const Token& t : r.tokens) {
    // The blank goes before every token but the first, so the result has none at its end and can
    // be compared as a whole.
    if (!out.empty()) out += ' ';
    out += token_kind_name(t.kind);
    // All operators share one kind, so their text is added to tell them apart in the expected
    // strings.
    if (t.kind == TokenKind::Op) {
      out += '(';
      out += op_text(t.op);
      out += ')';
    }
  }
  return out;
}

TEST(Tokenizer, StreamsOfEveryKind) {
  struct Case {
    const char* src;
    const char* kinds;
  };
  // A last line without a line end still gets its NEWLINE, while empty input gives ENDMARKER
  // alone. Line ends on blank or comment lines and inside brackets are NL. In an f-string field a
  // top-level colon starts the format specifier, so {x:=1} has OP(:) and the text "=1", not a :=
  // operator. The braces of \N{BULLET} are part of the text, but in a raw f-string a backslash
  // before { doesn't stop the field from opening.
  const Case cases[] = {
      {"x  # note\n", "NAME COMMENT NEWLINE ENDMARKER"},
      {"# only\n\nx", "COMMENT NL NL NAME NEWLINE ENDMARKER"},
      {"a\n  b\n    c\nd", "NAME NEWLINE INDENT NAME NEWLINE INDENT NAME NEWLINE DEDENT DEDENT NAME NEWLINE ENDMARKER"},
      {"(a,\n b)", "OP(() NAME OP(,) NL NAME OP()) NEWLINE ENDMARKER"},
      {"a + \\\n b", "NAME OP(+) NAME NEWLINE ENDMARKER"},
      {"1_000 0x_ff 0o17 0b1 1e-3 1.5j .5 5.",
       "NUMBER NUMBER NUMBER NUMBER NUMBER NUMBER NUMBER NUMBER NEWLINE ENDMARKER"},
      {"1if x else 2", "NUMBER NAME NAME NAME NUMBER NEWLINE ENDMARKER"},
      {"rb'a' Rb\"b\" U'c' BR'''d'''", "STRING STRING STRING STRING NEWLINE ENDMARKER"},
      {"a**=b//=c>>=d...e:=f->g!=h",
       "NAME OP(**=) NAME OP(//=) NAME OP(>>=) NAME OP(...) NAME OP(:=) NAME OP(->) NAME OP(!=) NAME NEWLINE ENDMARKER"},
      // A '#' inside a nested string of a replacement field is no comment.
      {"f\"{x + \"#\"}\"", "FSTRING_START OP({) NAME OP(+) STRING OP(}) FSTRING_END NEWLINE ENDMARKER"},
      {"f'a{{b}}{x!r:>{w}}c'",
       "FSTRING_START FSTRING_MIDDLE OP({) NAME OP(!) NAME OP(:) FSTRING_MIDDLE OP({) NAME OP(}) OP(}) FSTRING_MIDDLE "
       "FSTRING_END NEWLINE ENDMARKER"},
      {"f'{f'{x}'}'",
       "FSTRING_START OP({) FSTRING_START OP({) NAME OP(}) FSTRING_END OP(}) FSTRING_END NEWLINE ENDMARKER"},
      {"f'''{\nx # c\n}'''", "FSTRING_START OP({) NL NAME COMMENT NL OP(}) FSTRING_END NEWLINE ENDMARKER"},
      {"f'{x:=1}'", "FSTRING_START OP({) NAME OP(:) FSTRING_MIDDLE OP(}) FSTRING_END NEWLINE ENDMARKER"},
      {"f'{d[\"k\"]:{w}}'",
       "FSTRING_START OP({) NAME OP([) STRING OP(]) OP(:) OP({) NAME OP(}) OP(}) FSTRING_END NEWLINE ENDMARKER"},
      {"t'a{x}'", "TSTRING_START TSTRING_MIDDLE OP({) NAME OP(}) TSTRING_END NEWLINE ENDMARKER"},
      {"rf'\\{x}'", "FSTRING_START FSTRING_MIDDLE OP({) NAME OP(}) FSTRING_END NEWLINE ENDMARKER"},
      {"f'\\N{BULLET} {x}'", "FSTRING_START FSTRING_MIDDLE OP({) NAME OP(}) FSTRING_END NEWLINE ENDMARKER"},
      {"é_ℌ1", "NAME NEWLINE ENDMARKER"},
      {"", "ENDMARKER"},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds(c.src), c.kinds) << c.src;
}

TEST(Tokenizer, RangesAreBytesOfTheSource) {
  std::string_view src = "é + f'{x}'  # c\r\n";
  TokenizeResult r = tokenize(src);
  ASSERT_TRUE(r.ok);
  ASSERT_GE(r.tokens.size(), 8u);
  // The é takes two bytes, so the tokens after it give the right text only if their ranges count
  // bytes and not characters.
  EXPECT_EQ(r.tokens[0].text(src), "é");
  EXPECT_EQ(r.tokens[2].text(src), "f'");
  EXPECT_EQ(r.tokens[4].text(src), "x");
  // The comment stops before the "\r\n"; the pair is one NEWLINE.
  EXPECT_EQ(r.tokens[7].text(src), "# c");
  EXPECT_EQ(r.tokens[8].text(src), "\r\n");
}

TEST(Tokenizer, RefusesBrokenInputWithItsRange) {
  struct Case {
    // A std::string and not a char pointer, because two cases contain a null byte. They are built
    // with an explicit length, as a C string would end at that byte.
    std::string src;
    const char* message;
    std::uint32_t start, end;
  };
  // Ranges mark the bytes to blame, not the place where reading stopped: "(a" points at the
  // bracket left open, and "0b102" at its digit 2. In the nested specifiers, 11..12 is the fourth
  // opening brace, so three levels are accepted. For the bad unindent, 12..14 are the two blanks
  // that start the last line. Broken UTF-8 is reported at its first byte, also for the three-byte
  // form of a surrogate.
  const Case cases[] = {
      {"0777", "leading zeros in decimal integer literals are not permitted; use an 0o prefix for octal integers", 0,
       4},
      {"1__0", "invalid decimal literal", 1, 2},
      {"0b102", "invalid digit '2' in binary literal", 4, 5},
      {"1abc", "invalid decimal literal", 1, 2},
      {"'abc", "unterminated string literal", 0, 4},
      {"'''abc", "unterminated triple-quoted string literal", 0, 6},
      // PEP 701: the quote inside the field opens a new string.
      {"f'{x'", "unterminated string literal", 4, 5},
      {"f'{x", "f-string: expecting '}'", 0, 4},
      {"f'}'", "f-string: single '}' is not allowed", 2, 3},
      {"f'{x:{y:{z:{w}}}}'", "f-string: expressions nested too deeply", 11, 12},
      {"(a", "'(' was never closed", 0, 1},
      {"a)", "unmatched ')'", 1, 2},
      {"(]", "closing parenthesis ']' does not match opening parenthesis '('", 1, 2},
      {std::string("a\0b", 3), "source code cannot contain null bytes", 1, 2},
      {std::string("'\\\0'", 4), "source code cannot contain null bytes", 2, 3},
      {"'a\xff'", "invalid UTF-8 in source", 2, 3},
      {"x\xed\xa0\x80", "invalid UTF-8 in source", 1, 2},
      {"a $ b", "invalid character '$' (U+0024)", 2, 3},
      {"a \\ b", "unexpected character after line continuation character", 2, 3},
      {"if x:\n    a\n  b", "unindent does not match any outer indentation level", 12, 14},
      {std::string(201, '('), "too many nested parentheses", 200, 201},
  };
  for (const Case& c : cases) {
    TokenizeResult r = tokenize(c.src);
    ASSERT_FALSE(r.ok) << c.src;
    EXPECT_EQ(r.error.message, c.message) << c.src;
    EXPECT_EQ(r.error.start, c.start) << c.src;
    EXPECT_EQ(r.error.end, c.end) << c.src;
  }
  // 200 open brackets are the most accepted; the last case above fails on the 201st, at offset
  // 200.
  EXPECT_TRUE(tokenize(std::string(200, '(') + std::string(200, ')')).ok);
}

}  // namespace
}  // namespace velto::pyast
