/*
 * Fixes what check_catalog_source accepts, which finding it reports when several apply, and where
 * in the source it places that finding. A source that passes yields messages and terms by id with
 * a digest of the text; one that fails yields a single error. The order of judgement is part of
 * the contract: a bidi control in the raw text comes first, then syntax, then the entries
 * themselves. The later tests use the checked or parsed tree directly, to look for escaped bidi
 * controls and to record where messages are defined.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fluent/parser.h"
#include "i18n/catalog/catalog_check.h"

namespace velto::i18n {
namespace {

// When the source passes unexpectedly, the failure is recorded and a default error is returned, so
// a table of cases goes on to its next row.
I18nError check_error(const std::string& source, const std::string& path = "locales/en/main.ftl") {
  auto result = check_catalog_source(path, source);
  EXPECT_FALSE(result.ok()) << source;
  return result.ok() ? I18nError{} : result.error();
}

TEST(CheckCatalogSource, EmptyCatalogPassesWithTheEmptyDigest) {
  auto result = check_catalog_source("a.ftl", "");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_TRUE(result.value().messages.empty());
  EXPECT_TRUE(result.value().terms.empty());
}

TEST(CheckCatalogSource, KeepsMessagesAndTermsByIdWithComments) {
  // The comment line takes bytes 0 to 4, so `hello` starts at 4. The hyphen of `-brand` is at 15,
  // but a term's name begins after it, at 16, and its key has no hyphen either.
  const std::string source = "# c\nhello = Hi\n-brand = Velto\nbrand = {-brand}\n## group\n";
  auto result = check_catalog_source("a.ftl", source);
  ASSERT_TRUE(result.ok());
  const ParsedCatalog& parsed = result.value();
  ASSERT_EQ(parsed.messages.size(), 2u);  // a message and a term may share a name
  ASSERT_EQ(parsed.terms.size(), 1u);
  EXPECT_EQ(parsed.messages.at("hello").id.name.start(), 4u);
  EXPECT_EQ(parsed.messages.at("hello").comment->content.at(0).text(), "c");
  EXPECT_EQ(parsed.terms.at("brand").id.name.start(), 16u);

  // The digest follows the text, never the path.
  auto same = check_catalog_source("other.ftl", source);
  std::string one_byte_off = source;
  one_byte_off[13] = 'o';  // "Hi" -> "Ho"
  auto changed = check_catalog_source("a.ftl", one_byte_off);
  // Both results are checked before value() is read from either of them.
  ASSERT_TRUE(same.ok() && changed.ok());
  EXPECT_EQ(same.value().digest, parsed.digest);
  EXPECT_NE(changed.value().digest, parsed.digest);
  EXPECT_EQ(parsed.digest.size(), 64u);
}

TEST(CheckCatalogSource, FindingsWithCodesMessagesAndLocations) {
  struct Case {
    const char* name;
    std::string source;
    const char* code;
    const char* message;
    // Start and end count bytes, while line and column count from 1 and the column goes by
    // characters. In the arabic letter mark case the two-byte accented letter puts the mark at
    // byte 6 but in column 6, where counting bytes would give 7.
    std::uint64_t start, end, line, column;
    // A finding in a term names it with its hyphen, "-brand", although the reported range of a
    // duplicate covers only the name after the hyphen. Findings about the raw text or its syntax
    // name no entry.
    std::optional<std::string> message_id;
  };
  // Several sources hold more than one fault on purpose, to show which is reported. The first has
  // a bidi control, a key without a value and a repeated key. In `a = 1`, `a = 2`, `b = {` the
  // syntax error wins over the duplicate, and its range 18..19 starts right at the end of the
  // 18-byte source. An escaped control in a second definition wins over the duplicate. Such a
  // literal's range includes its quotes: for `msg` the opening quote is at 14 and the range ends
  // at 22, past the closing one.
  const Case cases[] = {
      {"bidi control in a comment wins over everything", "# x\xE2\x80\x8F\nkey =\nkey = 1\n",
       "I18N_BIDI_CONTROL_CATALOG", "authored catalog contains a prohibited bidi-control character", 3, 6, 1, 4,
       std::nullopt},
      {"arabic letter mark is two bytes", "a = \xC3\xA9\xD8\x9C\n", "I18N_BIDI_CONTROL_CATALOG",
       "authored catalog contains a prohibited bidi-control character", 6, 8, 1, 6, std::nullopt},
      {"syntax error", "ok = 1\nkey =", "I18N_FTL_SYNTAX", "Expected a message field for \"key\"", 7, 12, 2, 1,
       std::nullopt},
      {"the parse is judged before any entry", "a = 1\na = 2\nb = {\n", "I18N_FTL_SYNTAX",
       "Expected an inline expression", 18, 19, 4, 1, std::nullopt},
      {"escaped bidi control in a literal", "a = x\nmsg = { \"\\u200E\" }\n", "I18N_BIDI_CONTROL_CATALOG",
       "decoded Fluent string contains a prohibited bidi-control character", 14, 22, 2, 9, "msg"},
      {"literal inside a select variant of an attribute", "m = v\n  .t = { $n ->\n *[x] { F(y: \"\\U00202A\") }\n}",
       "I18N_BIDI_CONTROL_CATALOG", "decoded Fluent string contains a prohibited bidi-control character", 34, 44, 3, 14,
       "m"},
      {"literal in a term", "-t = { \"\\u2066\" }", "I18N_BIDI_CONTROL_CATALOG",
       "decoded Fluent string contains a prohibited bidi-control character", 7, 15, 1, 8, "-t"},
      {"bidi literal in a second definition beats the duplicate", "a = 1\na = { \"\\u200F\" }\n",
       "I18N_BIDI_CONTROL_CATALOG", "decoded Fluent string contains a prohibited bidi-control character", 12, 20, 2, 7,
       "a"},
      {"duplicate message", "hello = 1\n\nhello = 2\n", "I18N_DUPLICATE_MESSAGE", "message \"hello\" is defined twice",
       11, 16, 3, 1, "hello"},
      {"duplicate term", "-brand = 1\n-brand = 2\n", "I18N_DUPLICATE_TERM", "term -brand is defined twice", 12, 17, 2,
       2, "-brand"},
  };
  for (const Case& c : cases) {
    const I18nError error = check_error(c.source);
    EXPECT_EQ(error.code, c.code) << c.name;
    EXPECT_EQ(error.message, c.message) << c.name;
    EXPECT_EQ(error.path, "locales/en/main.ftl") << c.name;
    EXPECT_EQ(error.start, c.start) << c.name;
    EXPECT_EQ(error.end, c.end) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_EQ(error.column, c.column) << c.name;
    EXPECT_EQ(error.message_id, c.message_id) << c.name;
  }
}

TEST(CheckCatalogSource, DuplicatesPointBackAtTheFirstDefinition) {
  const I18nError message = check_error("x = 0\nhello = 1\nhello = 2\n", "p.ftl");
  // This must stop the test on failure, since the next line indexes the list.
  ASSERT_EQ(message.related.size(), 1u);
  EXPECT_EQ(message.related[0], (RelatedNote{"previous definition is here", "p.ftl", 6, 11, 2, 1}));

  const I18nError term = check_error("-brand = 1\n-brand = 2\n", "p.ftl");
  ASSERT_EQ(term.related.size(), 1u);
  EXPECT_EQ(term.related[0], (RelatedNote{"previous definition is here", "p.ftl", 1, 6, 1, 2}));

  // Other findings carry no notes.
  EXPECT_TRUE(check_error("key =", "p.ftl").related.empty());
}

TEST(CheckCatalogSource, EscapedBackslashIsNotABidiEscape) {
  // Fluent sees two backslashes here, which are one escaped backslash followed by the plain
  // characters u200E, so a search for the escape's letters alone would refuse a harmless text.
  EXPECT_TRUE(check_catalog_source("a.ftl", "a = { \"\\\\u200E\" }\n").ok());
  // U+202F comes directly after the bidi controls U+202A to U+202E, so this fixes the upper end of
  // that range.
  EXPECT_TRUE(check_catalog_source("a.ftl", "a = { \"\\u202F\" }\n").ok());
}

TEST(CheckDecodedBidi, PassesOverLiteralsOutsideTheGivenText) {
  // A tree read back from a link unit is located against another text.
  auto parsed = check_catalog_source("a.ftl", "m = { \"\\u200E\" } { \"\\u200F\" }");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().start, 6u);

  const std::string source = "m = { \"x\" } { \"\\u200F\" }";
  const auto tree = fluent::parse_ftl_source(fluent::new_shared_source(source));
  ASSERT_TRUE(tree.errors.empty());
  // Changes are made to a copy of the pattern, its elements and the expression, and the copy is
  // then given the new pieces.
  fluent::Pattern pattern = *std::get<fluent::Message>(tree.resource.body.at(0)).value;
  // Replace the first literal by one whose quotes fall outside a short layout.
  std::vector<fluent::PatternElement> elements(pattern.elements.begin(), pattern.elements.end());
  fluent::Expression changed = *std::get<fluent::Placeable>(elements[0]).expression;
  // The replacement holds a prohibited escape at 100..106, far beyond the 24 bytes of `source`. If
  // it were not passed over, the check would stop there and never reach the second literal, whose
  // quotes are at 14 and 21.
  std::get<fluent::StringLiteral>(std::get<fluent::InlineExpression>(changed.value).value).value =
      fluent::SourceSpanText::detached("\\u200E", 100, 106);
  elements[0] = fluent::Placeable{tree.resource.nodes->make<fluent::Expression>(std::move(changed))};
  pattern.elements = tree.resource.nodes->adopt(std::move(elements));
  const auto error = check_decoded_bidi(pattern, "a.ftl", source, "m");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->start, 14u);
  EXPECT_EQ(error->end, 22u);
  EXPECT_EQ(error->message_id, "m");
}

TEST(FillDefinitionRanges, RecordsMessageIdRanges) {
  CatalogSpec catalog;
  catalog.path = "a.ftl";
  catalog.source = "one = 1\n-t = x\ntwo =\n  .a = 2\n";
  auto result = check_catalog_source(catalog);
  ASSERT_TRUE(result.ok());
  fill_definition_ranges(result.value(), catalog);
  // The term `-t` gets no range, while `two`, which has only an attribute, does. The first two
  // lines take 8 and 7 bytes, so `two` starts at 15.
  EXPECT_EQ(catalog.definition_ranges.size(), 2u);
  EXPECT_EQ(catalog.definition_ranges.at("one"), (ByteRange{0, 3}));
  EXPECT_EQ(catalog.definition_ranges.at("two"), (ByteRange{15, 18}));
}

}  // namespace
}  // namespace velto::i18n
