/*
 * Tests how @param lines in a message's comment become declarations, and how declarations the
 * message never uses are reported. Each case writes a small catalog as text, runs it through
 * Checked, which checks and parses it, and hands the message msg and its catalog to the function
 * under test. parse_param_declarations gives type, description and byte range per name, while
 * collect_param_declarations gives only name and type, which is the input check_unused_params
 * needs. Expected offsets are worked out from the fixed text placed before each line, so changing
 * that text means changing the numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "i18n/catalog/catalog_check.h"
#include "i18n/catalog/param_declarations.h"

namespace velto::i18n {
namespace {

// A checked catalog whose first message is `msg`, with definition ranges filled.
struct Checked {
  CatalogSpec catalog;
  ParsedCatalog parsed;

  // A failed check is recorded but does not stop the constructor, so parsed stays empty and a
  // later msg() has no message to find.
  explicit Checked(std::string source) {
    catalog.path = "p.ftl";
    catalog.source = std::move(source);
    auto result = check_catalog_source(catalog);
    EXPECT_TRUE(result.ok()) << catalog.source;
    if (result.ok()) parsed = std::move(result.value());
    fill_definition_ranges(parsed, catalog);
  }
  // The reference points into parsed, so the Checked object must outlive it.
  const fluent::Message& msg() const { return parsed.messages.at("msg"); }
};

TEST(ParseParamDeclarations, ValidLines) {
  struct Case {
    std::string comment;
    ParamDeclarations expected;  // ranges are filled from the line below
  };
  // Runs of blanks between the parts are accepted, and the description is trimmed of Unicode
  // spaces too, so U+3000 and U+2003 around "at" disappear. A dash with only blanks after it gives
  // no description. A line counts as a declaration only when @param comes first in it.
  const Case cases[] = {
      {"# @param {str}$name", {{"name", {"str", std::nullopt, 0, 0}}}},
      {"#    @param   {int}   $count   -   how many  ", {{"count", {"int", "how many", 0, 0}}}},
      {"# @param {Decimal} $x -   ", {{"x", {"Decimal", std::nullopt, 0, 0}}}},
      {"# @param {datetime} $when\u00A0-\u3000at\u2003", {{"when", {"datetime", "at", 0, 0}}}},
      {"# @param {Slot} $123 - digits only", {{"123", {"Slot", "digits only", 0, 0}}}},
      {"# Plain text, @param later is not a declaration", {}},
  };
  for (const Case& c : cases) {
    // The leading plain comment line shows that ordinary text may precede a declaration and moves
    // the range away from offset 0. The pattern need not match what is declared: $123 is never
    // used, yet parsing succeeds.
    const std::string source = "# first line\n" + c.comment + "\nmsg = {$name}{$count}{$x}{$when}\n";
    const Checked checked(source);
    auto result = parse_param_declarations(checked.msg(), checked.catalog);
    ASSERT_TRUE(result.ok()) << c.comment << ": " << result.error().message;
    ParamDeclarations expected = c.expected;
    for (auto& [name, declaration] : expected) {
      // Only "# " is skipped: 13 bytes of first line plus 2 give 15, even for the case with four
      // spaces after the hash. The end is the end of the whole line in bytes, trailing blanks
      // included.
      declaration.start = 15;  // after "# first line\n# "
      declaration.end = 13 + c.comment.size();
    }
    EXPECT_EQ(result.value(), expected) << c.comment;
  }
}

TEST(ParseParamDeclarations, MalformedLinesAreLocatedAtTheLine) {
  struct Case {
    std::string line;  // the comment line after "# "
    const char* code;
    std::string message;
  };
  // The type is judged before the variable, so "{decimal} bad-var" reports the type although the
  // name is bad as well. Type names are matched exactly, with no trimming or case folding. Any
  // line starting with @param is held to the syntax, hence the error for @parameter. Tabs and
  // quotes are escaped when the line is quoted in a message.
  const Case cases[] = {
      {"@param", "I18N_PARAM_SYNTAX", "invalid @param declaration \"@param\""},
      {"@param str $x", "I18N_PARAM_SYNTAX", "invalid @param declaration \"@param str $x\""},
      {"@param {str $x", "I18N_PARAM_SYNTAX", "invalid @param declaration \"@param {str $x\""},
      {"@parameter {str} $x", "I18N_PARAM_SYNTAX", "invalid @param declaration \"@parameter {str} $x\""},
      {"@param { str } $x", "I18N_PARAM_TYPE_UNSUPPORTED", "unsupported @param type \" str \""},
      {"@param {String} $x", "I18N_PARAM_TYPE_UNSUPPORTED", "unsupported @param type \"String\""},
      {"@param {decimal} bad-var", "I18N_PARAM_TYPE_UNSUPPORTED", "unsupported @param type \"decimal\""},
      {"@param {str}", "I18N_PARAM_SYNTAX", "invalid @param declaration \"@param {str}\""},
      {"@param {str} name", "I18N_PARAM_SYNTAX", "invalid @param declaration \"@param {str} name\""},
      {"@param {str} $", "I18N_PARAM_SYNTAX", "invalid @param variable \"$\""},
      {"@param {str} $first-name", "I18N_PARAM_SYNTAX", "invalid @param variable \"$first-name\""},
      {"@param {str} $x the name", "I18N_PARAM_SYNTAX",
       "invalid @param description in \"@param {str} $x the name\"; expected '-' before the description"},
      {"@param {str} $x\t\"q\"", "I18N_PARAM_SYNTAX",
       "invalid @param description in \"@param {str} $x\\t\\\"q\\\"\"; expected '-' before the description"},
  };
  for (const Case& c : cases) {
    const std::string source = "x = 1\n# " + c.line + "\nmsg = {$x}\n";
    const Checked checked(source);
    auto result = parse_param_declarations(checked.msg(), checked.catalog);
    ASSERT_FALSE(result.ok()) << c.line;
    const I18nError& error = result.error();
    EXPECT_EQ(error.code, c.code) << c.line;
    EXPECT_EQ(error.message, c.message) << c.line;
    EXPECT_EQ(error.path, "p.ftl");
    EXPECT_EQ(error.start, 8u) << c.line;
    EXPECT_EQ(error.end, 8 + c.line.size()) << c.line;
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(error.column, 3u);
    EXPECT_EQ(error.message_id, "msg");
  }
}

TEST(ParseParamDeclarations, DuplicateIsReportedAtTheSecondLineAfterItsOtherChecks) {
  const Checked duplicate("# @param {str} $a\n# @param {int} $a - again\nmsg = {$a}\n");
  auto result = parse_param_declarations(duplicate.msg(), duplicate.catalog);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, "I18N_PARAM_DUPLICATE");
  EXPECT_EQ(result.error().message, "duplicate @param for $a");
  // The first line takes 18 bytes with its line feed, and "# " brings the second declaration to
  // 20.
  EXPECT_EQ(result.error().start, 20u);
  EXPECT_EQ(result.error().line, 2u);

  // The second line both repeats $a and names an unknown type; the type error wins.
  const Checked bad_type_first("# @param {str} $a\n# @param {Int} $a\nmsg = {$a}\n");
  auto type_error = parse_param_declarations(bad_type_first.msg(), bad_type_first.catalog);
  ASSERT_FALSE(type_error.ok());
  EXPECT_EQ(type_error.error().code, "I18N_PARAM_TYPE_UNSUPPORTED");

  // A message without a comment, or with a detached one, declares nothing.
  const Checked detached("# @param {str} $a\n\nmsg = {$a}\n");
  auto none = collect_param_declarations(detached.msg(), detached.catalog);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().empty());

  // Declared as b, then a; the result is keyed by name and drops the description.
  const Checked two("# @param {str} $b - B\n# @param {Slot} $a\nmsg = {$a}{$b}\n");
  auto collected = collect_param_declarations(two.msg(), two.catalog);
  ASSERT_TRUE(collected.ok());
  EXPECT_EQ(collected.value(), (std::map<std::string, std::string>{{"a", "Slot"}, {"b", "str"}}));
}

TEST(CheckUnusedParams, UseAnywhereInValueOrAttributesCounts) {
  struct Case {
    const char* source;
    const char* unused;  // nullptr: passes
  };
  // Use inside call arguments, selectors, variants and attributes counts, but a reference is not
  // followed: $v used only in other leaves it unused in msg. An undeclared variable such as $n in
  // the third case is no error here. With both $a and $b unused, $a is reported although $b is
  // declared first, since the map is ordered by name.
  const Case cases[] = {
      {"# @param {int} $n\nmsg = { NUMBER($n) }\n", nullptr},
      {"# @param {int} $n\nmsg = { $n ->\n *[x] y\n}\n", nullptr},
      {"# @param {str} $v\n# @param {str} $w\nmsg = { $n ->\n *[x] {$v}\n}\n", "w"},
      {"# @param {str} $v\nmsg =\n  .title = {$v}\n", nullptr},
      {"# @param {str} $v\nmsg = {other}\nother = {$v}\n", "v"},
      {"# @param {str} $b\n# @param {str} $a\nmsg = plain\n", "a"},
  };
  for (const Case& c : cases) {
    const Checked checked(c.source);
    auto declared = collect_param_declarations(checked.msg(), checked.catalog);
    ASSERT_TRUE(declared.ok()) << c.source;
    const auto error = check_unused_params(checked.msg(), declared.value(), checked.catalog);
    if (!c.unused) {
      // The streamed message is evaluated only when the expectation fails, which is when error
      // holds a value.
      EXPECT_FALSE(error.has_value()) << c.source << error->message;
      continue;
    }
    ASSERT_TRUE(error.has_value()) << c.source;
    EXPECT_EQ(error->code, "I18N_PARAM_UNUSED");
    EXPECT_EQ(error->message, std::string("source message \"msg\" declares unused $") + c.unused);
    // Located at the message's identifier, not at the declaration line.
    const auto& id = checked.msg().id.name;
    EXPECT_EQ(error->start, id.start()) << c.source;
    EXPECT_EQ(error->end, id.end()) << c.source;
    EXPECT_EQ(error->message_id, "msg");
  }
}

}  // namespace
}  // namespace velto::i18n
