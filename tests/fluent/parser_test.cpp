/*
 * Checks the Fluent parser by exact trees, byte ranges and errors. Most tests hold a table of
 * texts, pass each through parse and compare the dump of the tree or the first error with the
 * expected one. Ranges are byte offsets into the source, from the start up to but not including
 * the end, so a change in whitespace handling shows up even when the text looks the same. Later
 * tests cover recovery after errors, the nesting limit, how long nodes stay valid, and the
 * outline, whose entries must parse alone to the same trees as in the whole text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fluent/parser.h"
#include "outline_check.h"
#include "tree_dump.h"

namespace velto::fluent {
namespace {

using testing::dump;

ParseResult parse(const std::string& text) { return parse_ftl_source(new_shared_source(text)); }

// Every leaf of a tree must be its own bytes of the source.
void expect_leaves_in_place(const SourceSpanText& leaf, std::string_view source) {
  // Must stop here on failure, since substr below throws for a start past the end of the source.
  ASSERT_LE(leaf.end(), source.size());
  EXPECT_EQ(leaf.text(), source.substr(leaf.start(), leaf.end() - leaf.start()));
}

struct TreeCase {
  const char* name;
  std::string text;
  // The dump as one string: each leaf is its text with @start-end, brackets hold a pattern and
  // braces a placeable. In "key = value" the value reads "value"@6-11.
  std::string tree;
};

TEST(ParseFtlSource, TreesWithExactRanges) {
  // A leaf is one unbroken piece of the source, which explains the splits. With CRLF the carriage
  // return at 12 belongs to no leaf, so "a"@11-12 and "\n"@13-14 stand apart, where LF gives one
  // leaf "a\n". Common indentation is left out by starting the leaf later: in the uneven case the
  // second line begins at 8 with six spaces, two of them are common, and its leaf starts at 10
  // with four.
  const TreeCase cases[] = {
      {"empty", "", ""},
      {"blank lines only", "\n  \n\r\n", ""},
      {"key value", "key = value", R"(Message("key"@0-3=["value"@6-11]))"},
      {"two lines LF", "key =\n    a\n    b\n", R"(Message("key"@0-3=["a\n"@10-12 "b"@16-17]))"},
      {"two lines CRLF", "key =\r\n    a\r\n    b\r\n", R"(Message("key"@0-3=["a"@11-12 "\n"@13-14 "b"@18-19]))"},
      {"blank line keeps extra indentation with LF", "k =\n  a\n     \n  b",
       R"(Message("k"@0-1=["a\n"@6-8 "   \n"@10-14 "b"@16-17]))"},
      {"blank line loses it with CRLF", "k =\r\n  a\r\n     \r\n  b",
       R"(Message("k"@0-1=["a"@7-8 "\n"@9-10 "\n"@16-17 "b"@19-20]))"},
      {"uneven indentation keeps the excess", "k =\n  a\n      b\n    c",
       R"(Message("k"@0-1=["a\n"@6-8 "    b\n"@10-16 "  c"@18-21]))"},
      {"placeable at line start sets common indent to 0", "k =\n  a\n{$x}",
       R"(Message("k"@0-1=["  a\n"@4-8 {Var"x"@10-11}]))"},
      {"spaces before an indented placeable are dropped", "k =\n  {$x}\n    indented",
       R"(Message("k"@0-1=[{Var"x"@8-9} "\n"@10-11 "indented"@15-23]))"},
      {"trailing blank after a placeable is dropped", "k = a {$x}   \n\n",
       R"(Message("k"@0-1=["a "@4-6 {Var"x"@8-9}]))"},
      {"lone CR is text", "k = a\rb", R"(Message("k"@0-1=["a\rb"@4-7]))"},
      {"attributes", "k = v\n    .title = T\n  .alt=A",
       R"(Message("k"@0-1=["v"@4-5] ."title"@11-16=["T"@19-20] ."alt"@24-27=["A"@28-29]))"},
      {"attribute only message", "k =\n  .a = b", R"(Message("k"@0-1 ."a"@7-8=["b"@11-12]))"},
      {"term", "-brand = Velto\n  .gender = n", R"(Term("brand"@1-6=["Velto"@9-14] ."gender"@18-24=["n"@27-28]))"},
      {"references", "k = {msg} {msg.attr} {-t} {$v}",
       R"(Message("k"@0-1=[{Msg"msg"@5-8} " "@9-10 {Msg"msg"@11-14."attr"@15-19} " "@20-21 {Term"t"@23-24} " "@25-26 {Var"v"@28-29}]))"},
      {"literals", "k = {\"a\\\"b\"}{-1.50}{7}",
       R"(Message("k"@0-1=[{Str"a\"b"@6-10} {Num"-1.50"@13-18} {Num"7"@20-21}]))"},
      {"call with optional commas and named arguments", "k = { FN(1 \"s\", -t, style: \"p\" n: 2) }",
       R"(Message("k"@0-1=[{Fn"FN"@6-8(Num"1"@9-10 Str"s"@12-13 Term"t"@17-18 "style"@20-25:Str"p"@28-29 "n"@31-32:Num"2"@34-35 )}]))"},
      {"named argument values may be references and calls", "k = { FN(a: msg, b: G()) }",
       R"(Message("k"@0-1=[{Fn"FN"@6-8("a"@9-10:Msg"msg"@12-15 "b"@17-18:Fn"G"@20-21() )}]))"},
      {"term call arguments", "k = { -t(case: \"gen\") }",
       R"(Message("k"@0-1=[{Term"t"@7-8("case"@9-13:Str"gen"@16-19 )}]))"},
      {"call arguments across lines", "k = { FN(\n  1\n  ) }", R"(Message("k"@0-1=[{Fn"FN"@6-8(Num"1"@12-13 )}]))"},
      {"select", "k = { $n ->\n    [one] One\n   *[other] {$n} items\n}",
       R"(Message("k"@0-1=[{Select(Var"n"@7-8 -> ["one"@17-20]["One"@22-25] *["other"@31-36][{Var"n"@40-41} " items"@42-48])}]))"},
      {"select with number keys and CRLF", "k = { $n ->\r\n  [0] zero\r\n *[1.5] x\r\n}",
       R"(Message("k"@0-1=[{Select(Var"n"@7-8 -> ["0"@16-17]["zero"@19-23] *["1.5"@28-31]["x"@33-34])}]))"},
      {"nested placeable", "k = {{ \"x\" }}", R"(Message("k"@0-1=[{{Str"x"@8-9}}]))"},
      {"string escapes stay undecoded", "k = { \"\\u00E9\\{\\\\\" }", R"(Message("k"@0-1=[{Str"\u00E9\{\\"@7-17}]))"},
  };
  for (const TreeCase& c : cases) {
    const ParseResult result = parse(c.text);
    EXPECT_TRUE(result.errors.empty()) << c.name;
    EXPECT_EQ(dump(result.resource), c.tree) << c.name;
  }
}

// The number of leaves differs, "a\n" and "b" against "a", "\n" and "b", but joined they must read
// the same, or translations would depend on the line endings of their file.
TEST(ParseFtlSource, PatternValueIsTheSameWithLfAndCrlf) {
  for (const char* text : {"key =\n    a\n    b\n", "key =\r\n    a\r\n    b\r\n"}) {
    const ParseResult result = parse(text);
    const Message& message = std::get<Message>(result.resource.body.at(0));
    std::string value;
    // std::get throws if an element is a placeable, so this works for patterns of plain text only.
    for (const PatternElement& element : message.value->elements) value += std::get<TextElement>(element).value.text();
    EXPECT_EQ(value, "a\nb");
  }
}

TEST(ParseFtlSource, CommentsAndAttachment) {
  // A comment joins the message or term that follows directly on the next line, and only when it
  // has a single sign. A bare # between two lines counts as an empty line of the comment, the leaf
  // ""@7-7. One at the very end of the text adds nothing.
  const TreeCase cases[] = {
      {"attached", "# one\n#\n# two\nk = v", R"(Message("k"@14-15=["v"@18-19] Comment("one"@2-5 ""@7-7 "two"@10-13)))"},
      {"attached to a term", "# c\r\n-t = v", R"(Term("t"@6-7=["v"@10-11] Comment("c"@2-3)))"},
      {"blank line detaches", "# one\n\nk = v", "Comment(\"one\"@2-5)\nMessage(\"k\"@7-8=[\"v\"@11-12])"},
      {"line of spaces detaches", "# one\n   \nk = v", "Comment(\"one\"@2-5)\nMessage(\"k\"@10-11=[\"v\"@14-15])"},
      {"group comment never attaches", "## g\nk = v", "GroupComment(\"g\"@3-4)\nMessage(\"k\"@5-6=[\"v\"@9-10])"},
      {"resource comment", "### r\n###\n", "ResourceComment(\"r\"@4-5 \"\"@9-9)"},
      {"levels split blocks", "# a\n## b\n### c\n# d",
       "Comment(\"a\"@2-3)\nGroupComment(\"b\"@7-8)\nResourceComment(\"c\"@13-14)\nComment(\"d\"@17-18)"},
      {"signs at the end add nothing", "# a\n#", "Comment(\"a\"@2-3)"},
      {"comment before junk stays an entry", "# c\n!", "Comment(\"c\"@2-3)\nJunk(\"!\"@4-5)"},
      {"comment at the end", "k = v\n# c", "Message(\"k\"@0-1=[\"v\"@4-5])\nComment(\"c\"@8-9)"},
      {"later line without space ends the block", "# a\n#b\nk = v",
       "Comment(\"a\"@2-3)\nJunk(\"#b\\n\"@4-7)\nMessage(\"k\"@7-8=[\"v\"@11-12])"},
  };
  for (const TreeCase& c : cases) {
    const ParseResult result = parse(c.text);
    // Errors are not required to be empty, because some rows expect Junk in the tree.
    EXPECT_EQ(dump(result.resource), c.tree) << c.name;
  }
}

struct ErrorCase {
  const char* text;
  FtlErrorKind kind;
  const char* message;
  // One byte wide in most rows. At the end of the text it lies just past the last byte: "a = { $x
  // " has 9 bytes and its error is at 9 to 10. The errors about a missing message or term value
  // cover the entire entry instead.
  ByteRange range;
  // The bytes given up as Junk, which can include blank lines after the entry, as in "key =\n\n"
  // with 0 to 7.
  ByteRange entry_range;
};

TEST(ParseFtlSource, EveryErrorKindWithMessageAndRange) {
  // The position is where the parser notices the problem, often after the construct at fault: {
  // msg -> reports at 10, on the arrow, since msg alone would be fine. An invalid unicode escape
  // quotes the digits up to and including the first wrong character, taken whole, so "12é" is
  // quoted with both bytes of é though the range is one byte.
  const ErrorCase cases[] = {
      {"key value", FtlErrorKind::expected_char, "Expected a token starting with \"=\"", {4, 5}, {0, 9}},
      {"#x\n", FtlErrorKind::expected_char, "Expected a token starting with \" \"", {1, 2}, {0, 3}},
      {"####\n", FtlErrorKind::expected_char, "Expected a token starting with \" \"", {3, 4}, {0, 5}},
      {"a = { $x ->\n *[one x\n}",
       FtlErrorKind::expected_char,
       "Expected a token starting with \"]\"",
       {19, 20},
       {0, 22}},
      {"a = { $x ", FtlErrorKind::expected_char, "Expected a token starting with \"}\"", {9, 10}, {0, 9}},
      {"a = { FOO(1", FtlErrorKind::expected_char, "Expected a token starting with \")\"", {11, 12}, {0, 11}},
      {"a = { \"abc", FtlErrorKind::expected_char, "Expected a token starting with \"\"\"", {10, 11}, {0, 10}},
      {"\tb = c", FtlErrorKind::expected_one_of, "Expected one of \"a-zA-Z\"", {0, 1}, {0, 6}},
      {"a = { 1. }", FtlErrorKind::expected_one_of, "Expected one of \"0-9\"", {8, 9}, {0, 10}},
      {"a = { - }", FtlErrorKind::expected_one_of, "Expected one of \"0-9\"", {7, 8}, {0, 9}},
      {"a = { $x -> *[a] b }", FtlErrorKind::expected_one_of, "Expected one of \"\n | \r\n\"", {12, 13}, {0, 20}},
      {"key =", FtlErrorKind::message_without_value, "Expected a message field for \"key\"", {0, 5}, {0, 5}},
      {"key =\n\nnext = x\n",
       FtlErrorKind::message_without_value,
       "Expected a message field for \"key\"",
       {0, 7},
       {0, 7}},
      {"-brand =\n  .g = m\n",
       FtlErrorKind::term_without_value,
       "Expected a term field for \"brand\"",
       {0, 18},
       {0, 18}},
      {"a = { foo(1) }", FtlErrorKind::forbidden_callee, "Callee is not allowed here", {12, 13}, {0, 14}},
      {"a = { $x ->\n  [one] x\n}",
       FtlErrorKind::missing_default_variant,
       "The select expression must have a default variant",
       {22, 23},
       {0, 23}},
      {"a = { $x ->\n *[one]\n}", FtlErrorKind::missing_value, "Expected a value", {20, 21}, {0, 21}},
      {"a = { $x ->\n *[one] x\n *[two] y\n}",
       FtlErrorKind::multiple_default_variants,
       "A select expression can only have one default variant",
       {24, 25},
       {0, 33}},
      {"a = { msg ->\n *[one] x\n}",
       FtlErrorKind::message_reference_as_selector,
       "Message references can't be used as a selector",
       {10, 11},
       {0, 24}},
      {"a = { -t ->\n *[one] x\n}",
       FtlErrorKind::term_reference_as_selector,
       "Term references can't be used as a selector",
       {9, 10},
       {0, 23}},
      {"a = { msg.attr ->\n *[one] x\n}",
       FtlErrorKind::message_attribute_as_selector,
       "Message attributes can't be used as a selector",
       {15, 16},
       {0, 29}},
      {"a = { -t.attr }",
       FtlErrorKind::term_attribute_as_placeable,
       "Term attributes can't be used as a selector",
       {14, 15},
       {0, 15}},
      {"a = { \"ab\ncd\" }",
       FtlErrorKind::unterminated_string_literal,
       "Unterminated string literal",
       {9, 10},
       {0, 10}},
      {"a = { FOO(x: 1, 2) }",
       FtlErrorKind::positional_after_named,
       "Positional arguments must come before named arguments",
       {17, 18},
       {0, 20}},
      {"a = { FOO(x: 1, x: 2) }",
       FtlErrorKind::duplicate_named_argument,
       "The \"x\" argument appears twice",
       {17, 18},
       {0, 23}},
      {"a = { \"a\\qb\" }", FtlErrorKind::unrecognised_escape, "Unknown escape sequence", {8, 9}, {0, 14}},
      {"a = { \"\\u12G4\" }",
       FtlErrorKind::invalid_unicode_escape,
       "Invalid unicode escape sequence, \"12G\"",
       {11, 12},
       {0, 16}},
      {"a = { \"\\u12\xC3\xA9\" }",
       FtlErrorKind::invalid_unicode_escape,
       "Invalid unicode escape sequence, \"12\xC3\xA9\"",
       {11, 12},
       {0, 16}},
      {"a = { \"\\U0012",
       FtlErrorKind::invalid_unicode_escape,
       "Invalid unicode escape sequence, \"0012\"",
       {13, 14},
       {0, 13}},
      {"a = b } c", FtlErrorKind::unbalanced_closing_brace, "Unbalanced closing brace", {6, 7}, {0, 9}},
      {"a = { }", FtlErrorKind::expected_inline_expression, "Expected an inline expression", {6, 7}, {0, 7}},
      {"a = { {$x} ->\n *[one] x\n}",
       FtlErrorKind::expected_simple_selector,
       "Expected a simple expression as selector",
       {11, 12},
       {0, 25}},
      {"a = { FOO(x: -1) }", FtlErrorKind::expected_literal, "Expected a string or number literal", {13, 14}, {0, 18}},
      {"a = { FOO(x: $y) }", FtlErrorKind::expected_literal, "Expected a string or number literal", {13, 14}, {0, 18}},
      {"a = { FOO(x: {1}) }", FtlErrorKind::expected_literal, "Expected a string or number literal", {13, 14}, {0, 19}},
  };
  for (const ErrorCase& c : cases) {
    const ParseResult result = parse(c.text);
    // Stops before errors[0] is read from an empty list.
    ASSERT_FALSE(result.errors.empty()) << c.text;
    // Later errors are not compared, because recovery can add some: a string broken by a line feed
    // leaves its second line to be parsed as a new entry, which fails as well.
    const FtlSyntaxError& error = result.errors[0];
    EXPECT_EQ(error.kind, c.kind) << c.text;
    EXPECT_EQ(error.message(), c.message) << c.text;
    EXPECT_EQ(error.range, c.range) << c.text;
    EXPECT_EQ(error.entry_range, c.entry_range) << c.text;
    // The Junk entry covers exactly the error's entry range.
    bool found = false;
    // The first Junk belongs to the first error, so the search ends there. Valid entries before it
    // are passed over.
    for (const Entry& entry : result.resource.body) {
      if (const auto* junk = std::get_if<Junk>(&entry)) {
        EXPECT_EQ(junk->content.start(), c.entry_range.start) << c.text;
        EXPECT_EQ(junk->content.end(), c.entry_range.end) << c.text;
        found = true;
        break;
      }
    }
    EXPECT_TRUE(found) << c.text;
  }
}

TEST(ParseFtlSource, ErrorListTextNamesEveryError) {
  // The first line takes 17 bytes, so the second entry runs from 17 to 23. Its error stands at 23,
  // the end of the text, where an expression was still expected.
  const ParseResult result = parse("a = { \"\\u12G4\" }\nb = {\n");
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(describe_errors(result.errors),
            "invalid_unicode_escape \"12G\" at 11..12 in entry 0..17\n"
            "expected_inline_expression at 23..24 in entry 17..23");
}

TEST(ParseFtlSource, RecoveryResumesAtTheNextEntryStart) {
  // Parsing goes on at the next line that can begin an entry, and what came before the fault is
  // kept where possible. A bad attribute leaves its message whole and turns into Junk by itself.
  // Indented lines and a closing brace can't begin an entry, so they stay in the same Junk.
  const TreeCase cases[] = {
      {"attribute without value becomes its own junk", "a = x\n  .title =\nb = y",
       "Message(\"a\"@0-1=[\"x\"@4-5])\nJunk(\"  .title =\\n\"@6-17)\nMessage(\"b\"@17-18=[\"y\"@21-22])"},
      {"tab where a pattern could continue", "a = x\n\tb", "Message(\"a\"@0-1=[\"x\"@4-5])\nJunk(\"\tb\"@6-8)"},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "a = x\nb = y\n",
       "Junk(\"\xEF\xBB\xBF"
       "a = x\\n\"@0-9)\nMessage(\"b\"@9-10=[\"y\"@13-14])"},
      {"junk runs to a line starting with a letter, hyphen or sign", "a = { !\n  x\n  }\n-t = y\n",
       "Junk(\"a = { !\\n  x\\n  }\\n\"@0-16)\nTerm(\"t\"@17-18=[\"y\"@21-22])"},
      {"unterminated string stops at the line feed", "a = { \"ab\ncd\" }",
       "Junk(\"a = { \"ab\\n\"@0-10)\nJunk(\"cd\" }\"@10-15)"},
  };
  for (const TreeCase& c : cases) {
    const ParseResult result = parse(c.text);
    EXPECT_EQ(dump(result.resource), c.tree) << c.name;
    std::size_t junk = 0;
    // holds_alternative adds 0 or 1, which makes this a count of Junk entries.
    for (const Entry& entry : result.resource.body) junk += std::holds_alternative<Junk>(entry);
    EXPECT_EQ(junk, result.errors.size()) << c.name;
  }
}

// The limit must hold for each construct that can nest, and going past it must give one ordinary
// error at any depth.
TEST(ParseFtlSource, NestingPastTheLimitIsACleanError) {
  struct Shape {
    const char* open;
    const char* close;
    const char* prefix;  // whatever encloses the nesting
    const char* suffix;
    const char* what;
  };
  const Shape shapes[] = {
      {"{", "}", "k = ", "", "placeables"},
      {"{ $x ->\n*[a] ", "\n}", "k = ", "", "placeables"},
      {"F(", ")", "k = { ", " }", "call arguments"},
      {"-t(", ")", "k = { ", " }", "call arguments"},
      {"F(a: G(", "))", "k = { ", " }", "call arguments"},
  };
  for (const Shape& shape : shapes) {
    // Builds open, "1" and close around the given number of levels: two levels of "F(" give k = {
    // F(F(1)) }.
    auto nested = [&](int levels) {
      std::string text = shape.prefix;
      for (int i = 0; i < levels; ++i) text += shape.open;
      text += "1";
      for (int i = 0; i < levels; ++i) text += shape.close;
      return text + shape.suffix;
    };
    const bool pairs = std::string_view(shape.open) == "F(a: G(";  // two levels per step
    // A step of the paired shape opens both F( and G(, so half as many steps use up the limit, and
    // one more step goes past it even if the limit is odd.
    const int allowed = pairs ? kMaxNestingDepth / 2 : kMaxNestingDepth;
    EXPECT_TRUE(parse(nested(allowed)).errors.empty()) << shape.open;
    // The first count is one step over the limit. The second is deep enough to exhaust the stack
    // of a recursive parser that did not stop at the limit.
    for (int levels : {allowed + 1, 100000}) {
      const ParseResult result = parse(nested(levels));
      // A single error means that the rest of the deep text went into the same Junk and was not
      // tried again level by level.
      ASSERT_EQ(result.errors.size(), 1u) << shape.open << levels;
      EXPECT_EQ(result.errors[0].kind, FtlErrorKind::nesting_too_deep);
      EXPECT_EQ(result.errors[0].message(),
                std::string("Nesting of ") + shape.what + " exceeds " + std::to_string(kMaxNestingDepth) + " levels");
    }
  }
  // Placeables and calls are counted apart: each may use the whole budget.
  std::string both = "k = ";
  // All braces are opened before the calls and closed after them, so both counters stand at their
  // limit at the same moment, around $x.
  for (int i = 0; i < kMaxNestingDepth; ++i) both += "{";
  for (int i = 0; i < kMaxNestingDepth; ++i) both += "F(";
  both += "$x";
  for (int i = 0; i < kMaxNestingDepth; ++i) both += ")";
  for (int i = 0; i < kMaxNestingDepth; ++i) both += "}";
  EXPECT_TRUE(parse(both).errors.empty());
}

TEST(ParseFtlSource, EveryLeafIsItsOwnSourceBytes) {
  // Mixes CRLF, a two-byte letter and an attribute over several lines. Offsets count bytes, so é
  // moves all that follows by two and not by one.
  const std::string text =
      "# c\r\nk = { $n ->\r\n    [one] é {FN(1, a: \"x\")}\r\n   *[other] {-t(c: 2)}\r\n}\r\n"
      "  .attr =\r\n      multi\r\n        line\r\n-t = T\n";
  const ParseResult result = parse(text);
  ASSERT_TRUE(result.errors.empty());
  const Message& message = std::get<Message>(result.resource.body.at(0));
  expect_leaves_in_place(message.id.name, text);
  expect_leaves_in_place(message.comment->content.at(0), text);
  for (const Attribute& attribute : message.attributes) {
    for (const PatternElement& element : attribute.value.elements) {
      // The attribute is plain text, so each of its elements must be a TextElement, and std::get
      // would throw otherwise.
      expect_leaves_in_place(std::get<TextElement>(element).value, text);
    }
  }
  // Six spaces are common to both lines and "line" has eight, so two stay in its leaf, which
  // starts at 99 + 6 = 105. The carriage return at 97 is in no leaf.
  EXPECT_EQ(dump(message.attributes.at(0).value), R"(["multi"@92-97 "\n"@98-99 "  line"@105-111])");
}

// Text runs of every length, so that each stop (brace, line end) and each
// run of spaces falls at every place of a block of bytes read at once: a
// blank line must stay blank (it sets no common indentation) and a run
// must end exactly at its stop.
TEST(ParseFtlSource, TextRunsEndAtTheirStopsAtAnyLength) {
  // Has 43 characters, enough for the longest cut of 40, with runs of one to six spaces between
  // the letters.
  const std::string filler = "bc d  ef   g      h i jk l  mn o p    qrs t";
  // Runs go from 1 to 41 bytes, which moves each stop across the borders of blocks of 8, 16 or 32
  // bytes.
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string run = "a" + filler.substr(0, n);
    const std::string blank(n, ' ');
    const std::string text = "k = " + run + "{$x}" + run + "\n" + blank + "\n  " + run + "\n";
    const ParseResult result = parse(text);
    ASSERT_TRUE(result.errors.empty()) << n;
    const Pattern& value = *std::get<Message>(result.resource.body.at(0)).value;
    // The last line of a pattern loses its trailing spaces: for n = 3 the run is "abc " and "abc"
    // remains. The loop ends at the leading "a" at the latest.
    std::string trimmed = run;
    while (trimmed.back() == ' ') trimmed.pop_back();
    // Spaces before a line feed inside the pattern are kept, unlike those at its end. The blank
    // line loses the common indentation of two: five spaces leave three. The test n < 2 is needed
    // because n - 2 is unsigned and would wrap. The empty string at index 1 just holds the place
    // of the placeable.
    const std::string expected[] = {run, "", run + "\n", std::string(n < 2 ? 0 : n - 2, ' ') + "\n", trimmed};
    ASSERT_EQ(value.elements.size(), std::size(expected)) << n;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      if (i == 1) {
        EXPECT_TRUE(std::holds_alternative<Placeable>(value.elements[i])) << n;
        continue;
      }
      EXPECT_EQ(std::get<TextElement>(value.elements[i]).value.text(), expected[i]) << n << " " << i;
    }
    // A closing brace inside a long run is found where it stands.
    const ParseResult unbalanced = parse("k = " + run + "}" + run);
    ASSERT_EQ(unbalanced.errors.size(), 1u) << n;
    // "k = " takes 4 bytes, so with the run "a" the brace is at 5.
    EXPECT_EQ(unbalanced.errors[0].range.start, 4 + run.size()) << n;
  }
}

TEST(ParseFtlSource, CopiedNodesOutliveTheParseWhileTheirArenaIsKept) {
  // A copy shares the lists and boxes of the arena (placeables, term call
  // arguments) and the leaves keep the source alive: holding the arena is
  // enough to keep a copy whole once the parse and the original are gone.
  std::optional<Message> kept;
  // Takes a share of the arena inside the block, before the parse result that also holds it is
  // destroyed.
  std::shared_ptr<NodeArena> nodes;
  {
    ParseResult parsed = parse("k = { -brand(case: \"gen\") } { $n }\n");
    ASSERT_TRUE(parsed.errors.empty());
    nodes = parsed.resource.nodes;
    Message original = std::get<Message>(parsed.resource.body.at(0));
    kept = original;
    // Empties the first copy, so kept can't be relying on anything that the original owned.
    original = Message{};
  }
  const NodeList<PatternElement>& elements = kept->value->elements;
  // Two placeables and the space between them.
  ASSERT_EQ(elements.size(), 3u);
  const auto& term =
      std::get<TermReference>(std::get<InlineExpression>(std::get<Placeable>(elements[0]).expression->value).value);
  EXPECT_EQ(term.id.name.text(), "brand");
  ASSERT_TRUE(term.arguments);
  ASSERT_EQ(term.arguments->named.size(), 1u);
  EXPECT_EQ(term.arguments->named[0].name.name.text(), "case");
  // The name still knows its place in the source: "k = { -brand(" takes 13 bytes.
  EXPECT_EQ(term.arguments->named[0].name.name.start(), 13u);
  const std::string tree = dump(*kept->value);
  // Repeats the check one step further, with a copy of a copy whose source is destroyed before the
  // dump is compared.
  const Message copy = *kept;
  kept.reset();
  EXPECT_EQ(dump(*copy.value), tree);
}

// Where one entry ends and the next begins: blank lines and lines of
// spaces a pattern takes in, attributes, comments before and after, Junk
// between, CRLF, and a text that ends inside a line.
TEST(OutlineFtlSource, EachEntryParsedAloneIsTheWholeParsesEntry) {
  // Texts where the end of an entry is easy to get wrong by a line. An outline that stops too
  // early or too late shows as a different tree, a changed range or an entry that does not parse
  // alone.
  const char* cases[] = {
      "",
      "k = v",
      "k = v\n\n\n   \nn = w\n   ",
      "k =\n    a\n\n    b\n\n  .attr = x\n\n\n  .other =\n     y\nn = z\n",
      "k =\r\n  a\r\n     \r\n  b\r\n  .t = c\r\n-t = { $x ->\r\n  [a] A\r\n *[b] B\r\n}\r\n",
      "# attached\n# two\nk = v\n\n# alone\n\n## group\n-t = term\n  .a = { k }\n# last",
      "k = v\n  .a = ok\n  .b\nn = w\n",
      "k = v\n  [x] y\nn = w",
      "k = v\n  }\nn = w\n!junk\n  more\nm = { \"s\" }",
      "attrs-only =\n  .a = x\n",
      "k = { NUMBER($n, a: \"1\") } { -t(c: 2) } { m.attr }\nm = {{ { \"x\" } }}",
      "k = v\r\nn = w\r",
      "k = v\n-\nt = \u00e9",
  };
  // An empty result means agreement, and otherwise the string says what differed first, so it
  // appears in the failure.
  for (const char* text : cases) EXPECT_EQ(testing::outline_mismatch(text), "") << text;

  // A text far longer than the outline's scratch arena takes at a time,
  // with an error near its end: the same errors, at the same offsets.
  std::string large;
  // Adds a comment, a message with a select and an attribute, and a term per turn, until the text
  // has passed 300000 bytes.
  for (int i = 0; large.size() < 300000; ++i) {
    const std::string n = std::to_string(i);
    large += "# note " + n + "\nm" + n + " = { $x ->\n  [one] One { -t" + n + " }\n *[other] Many\n}\n  .a = A" + n +
             "\n-t" + n + " = T\n\n";
  }
  // The open brace spoils one entry, and "last" after it must be found again.
  large += "bad = {\nlast = end\n";
  EXPECT_EQ(testing::outline_mismatch(large), "");
  // Agreement alone would also hold if both parses had the same wrong number of errors, so the
  // count is checked as well.
  EXPECT_EQ(outline_ftl_source(new_shared_source(large)).errors.size(), 1u);
}

// Bytes that are not the outlined entry give nothing rather than another
// entry: cut short, of the other kind, past the text, or empty.
TEST(OutlineFtlSource, AnEntryThatDoesNotParseAloneIsRefused) {
  // Gives two entries, a message with an attribute and a term, and each broken outline below is
  // made from one of them by changing a single field.
  const SourceSpanText source = new_shared_source("k = v\n  .a = x\n-t = w\n");
  const OutlineResult outline = outline_ftl_source(source);
  ASSERT_EQ(outline.entries.size(), 2u);
  NodeArena nodes;
  // The unchanged outline does parse, so the refusals below come from the changes.
  EXPECT_TRUE(parse_ftl_entry(source, outline.entries[0], nodes).has_value());
  EntryOutline cut = outline.entries[0];
  // Four bytes less cut the attribute off before its equals sign.
  cut.end -= 4;
  EntryOutline other_kind = outline.entries[1];
  // The bytes are still those of the term, starting with a hyphen, but the outline now calls them
  // a message.
  other_kind.term = false;
  EntryOutline past = outline.entries[1];
  past.end += 1;
  EntryOutline empty = outline.entries[0];
  // With end equal to start there are no bytes to parse, and this must be refused like the others.
  empty.end = empty.start;
  for (const EntryOutline& item : {cut, other_kind, past, empty}) {
    EXPECT_FALSE(parse_ftl_entry(source, item, nodes).has_value()) << item.start << "-" << item.end;
  }
}

}  // namespace
}  // namespace velto::fluent
