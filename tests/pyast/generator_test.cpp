// Writing literals back: own prefix and quotes where the value allows,
// Python's repr escapes otherwise.
#include <gtest/gtest.h>

#include <string>

#include "pyast/generator.h"
#include "pyast/parser.h"

namespace velto::pyast {
namespace {

TEST(Generator, LiteralsKeepTheirStyleWhereTheirTextAllows) {
  struct Case {
    const char* src;
    const char* printed;
  };
  // A text holding its own quote switches to the other one, as 'it\'s' becomes "it's"; with both
  // kinds inside, it stays in single quotes and escapes them. r'a\'b' loses its raw prefix, so its
  // backslash is doubled. Adjacent literals come back as one, and numbers keep their underscores.
  const Case cases[] = {
      {"'a'", "'a'"},
      {"\"a\"", "\"a\""},
      {"'it\\'s'", "\"it's\""},
      {"\"say \\\"hi\\\"\"", "'say \"hi\"'"},
      {"'both \\' \"'", "'both \\' \"'"},
      {"'''a\nb'''", "'''a\nb'''"},
      {"r'\\d+'", "r'\\d+'"},
      {"R\"x\"", "R\"x\""},
      {"r'a\\'b'", "\"a\\\\'b\""},
      {"u'x'", "u'x'"},
      {"b'\\xff\\n\\x00a'", "b'\\xff\\n\\x00a'"},
      {"'\\t\\x00\\x7f\\u200b\\xa0é'", "'\\t\\x00\\x7f\\u200b\\xa0é'"},
      {"'\\ud800'", "'\\ud800'"},
      {"'\\N{BULLET}'", "'•'"},
      {"'a' \"b\"", "'ab'"},
      {"0x_FF + 1_0.5e-3j", "0x_FF + 1_0.5e-3j"},
  };
  for (const Case& c : cases) {
    ParseOutcome r = parse_expression(c.src);
    ASSERT_TRUE(r.ok) << c.src << ": " << r.error.display();
    EXPECT_EQ(generate_source(r.parsed.body), c.printed) << c.src;
  }
}

TEST(Generator, ReprStringsChooseTheirQuoteLikePython) {
  struct Case {
    const char* value;
    const char* repr;
  };
  // Single quotes are the default; double quotes are used when the value holds a single quote and
  // no double one. The value a'b" holds both, so it stays single-quoted with \' inside.
  const Case cases[] = {
      {"abc", "'abc'"}, {"it's", "\"it's\""}, {"a'b\"", "'a\\'b\"'"}, {"a\\b\n", "'a\\\\b\\n'"}, {"", "''"}};
  for (const Case& c : cases) {
    std::string out;
    write_repr_string(c.value, out);
    EXPECT_EQ(out, c.repr) << c.value;
  }
}

TEST(Generator, OneQuoteForAllWhenPreferred) {
  ParseOutcome r = parse_expression("'a' + \"b\"");
  ASSERT_TRUE(r.ok);
  GeneratorOptions o;
  // The preference overrides the quote each literal was written with, so 'a' changes and "b"
  // stays.
  o.preferred_quote = '"';
  EXPECT_EQ(generate_source(r.parsed.body, o), "\"a\" + \"b\"");
}

}  // namespace
}  // namespace velto::pyast
