/*
 * Tests the whole path from catalog source text to the JSON document listing its definitions and
 * references. Successful cases compare the complete document as a string, so key order and number
 * format matter as well as content. Failing cases show that a catalog error or a bad parameter
 * declaration gives an error instead of a document.
 */
#include <gtest/gtest.h>

#include <string>

#include "i18n/catalog/source_analysis.h"

namespace velto::i18n {
namespace {

TEST(AnalyzeCatalogSource, DocumentsByteForByte) {
  struct Case {
    const char* name;
    std::string source;
    std::string document;
  };
  // Definitions follow source order. An attribute's token is qualified, but its range covers the
  // bare name: title in hello.title is 14 to 19. Term attributes such as .gender are not listed.
  // References inside terms are collected too, and they need not resolve: a.title is listed
  // although a has no such attribute.
  const Case cases[] = {
      {"empty", "", R"({"schema_version":1,"definitions":[],"references":[]})"},
      {"message with attribute and a term", "hello = Hi\n  .title = T\n-brand = B\n  .gender = n\n",
       R"({"schema_version":1,"definitions":[{"kind":"message","token":"hello","start":0,"end":5},)"
       R"({"kind":"attribute","token":"hello.title","start":14,"end":19},)"
       R"({"kind":"term","token":"-brand","start":25,"end":30}],"references":[]})"},
      {"references sorted by position, variables left out",
       "b = { $n ->\n *[x] {a.title} { F(c, $v) }\n}\na = {-t(x: b)}\n-t = {c}\nc = c\n",
       R"({"schema_version":1,"definitions":[{"kind":"message","token":"b","start":0,"end":1},)"
       R"({"kind":"message","token":"a","start":43,"end":44},{"kind":"term","token":"-t","start":59,"end":60},)"
       R"({"kind":"message","token":"c","start":67,"end":68}],"references":[)"
       R"({"kind":"message","token":"a.title","start":19,"end":26},{"kind":"message","token":"c","start":32,"end":33},)"
       R"({"kind":"term","token":"-t","start":49,"end":50},{"kind":"message","token":"b","start":54,"end":55},)"
       R"({"kind":"message","token":"c","start":64,"end":65}]})"},
  };
  for (const Case& c : cases) {
    auto result = analyze_catalog_source("a.ftl", c.source);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message;
    EXPECT_EQ(result.value(), c.document) << c.name;
  }
}

TEST(AnalyzeCatalogSource, CheckAndParamFailuresGiveNoDocument) {
  struct Case {
    const char* source;
    const char* code;
  };
  // The first two sources fail as catalogs, the last two only through their @param lines.
  const Case cases[] = {
      {"a = 1\na = 2\n", "I18N_DUPLICATE_MESSAGE"},
      {"a = {\n", "I18N_FTL_SYNTAX"},
      {"# @param {text} $x\na = {$x}\n", "I18N_PARAM_TYPE_UNSUPPORTED"},
      {"# @param {str} $x\na = plain\n", "I18N_PARAM_UNUSED"},
  };
  for (const Case& c : cases) {
    auto result = analyze_catalog_source("a.ftl", c.source);
    ASSERT_FALSE(result.ok()) << c.source;
    EXPECT_EQ(result.error().code, c.code) << c.source;
    EXPECT_EQ(result.error().path, "a.ftl") << c.source;
  }
  // The unused-parameter finding points at the message id.
  auto unused = analyze_catalog_source("a.ftl", "# @param {str} $x\na = plain\n");
  // The declaration line takes 18 bytes with its line feed, so the id a covers 18 to 19.
  EXPECT_EQ(unused.error().start, 18u);
  EXPECT_EQ(unused.error().end, 19u);
}

}  // namespace
}  // namespace velto::i18n
