// The error record: locations, chaining and its JSON.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "i18n/error/i18n_error.h"

namespace velto::i18n {
namespace {

// Offsets are byte positions, while lines and columns start at 1 and columns count UTF-8
// characters. Only a line feed starts a new line: carriage return, form feed, U+0085 and U+2028
// each just take one column. An offset past the end gives the position at the end.
TEST(I18nErrorRecord, LineColumnCountsLineFeedsAndCharacters) {
  struct Case {
    std::string text;
    std::uint64_t offset;
    LineColumn want;
  };
  const Case cases[] = {
      {"", 0, {1, 1}},
      {"", 5, {1, 1}},
      {"anything", 0, {1, 1}},
      {"ab\ncd", 2, {1, 3}},
      {"ab\ncd", 3, {2, 1}},
      {"ab\ncd", 5, {2, 3}},
      {"ab\ncd", 99, {2, 3}},
      {"\xc3\xa9 x", 3, {1, 3}},
      {"a\r\nb", 3, {2, 1}},
      {"a\rb", 2, {1, 3}},
      {"a\fb\xc2\x85\xe2\x80\xa8z", 8, {1, 6}},
      {"\n\n\xf0\x9f\x98\x80x", 6, {3, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_column_at(c.text, c.offset), c.want) << c.text << " @" << c.offset;
  }
}

TEST(I18nErrorRecord, LocationAndIdReplaceEarlierValuesAndNotesAppend) {
  I18nError e = I18nError::make(I18nErrorCode::InternalJson, "m");
  EXPECT_FALSE(e.path || e.start || e.end || e.line || e.column || e.message_id);
  e.with_location("first.ftl", "aaaa\nbbbb", 6, 7).with_message_id("one");
  e.with_location("second.ftl", "x\ny\nz", 4, 5).with_message_id("-term");
  EXPECT_EQ(*e.path, "second.ftl");
  EXPECT_EQ(*e.start, 4u);
  EXPECT_EQ(*e.end, 5u);
  EXPECT_EQ(*e.line, 3u);
  EXPECT_EQ(*e.column, 1u);
  EXPECT_EQ(*e.message_id, "-term");
  e.with_related({"a", "p", 1, 2, 1, 2}).with_related({"b", "q", 3, 4, 1, 4});
  ASSERT_EQ(e.related.size(), 2u);
  EXPECT_EQ(e.related[1].message, "b");

  // The chain runs on a temporary, so its result must be held by value to outlive this statement.
  const I18nError moved =
      I18nError::make(I18nErrorCode::InternalGraph, "n").with_location("p", "abc", 1, 2).with_message_id("id");
  EXPECT_EQ(*moved.column, 2u);
  EXPECT_EQ(*moved.message_id, "id");
}

TEST(I18nErrorRecord, DiagnosticJsonWritesAllNineMembers) {
  // Unset members are written as null and an empty related list as [], so the member set stays the
  // same.
  EXPECT_EQ(i18n_error_json(I18nError::make(I18nErrorCode::CompilerPoisoned, "i18n compiler state mutex is poisoned")),
            "{\"code\":\"I18N_COMPILER_POISONED\",\"message\":\"i18n compiler state mutex is poisoned\",\"path\":null,"
            "\"start\":null,\"end\":null,\"line\":null,\"column\":null,\"message_id\":null,\"related\":[]}");
  const I18nError located = I18nError::make(I18nErrorCode::InternalJson, "say \"hi\"\n\xc3\xa9\x01")
                                .with_location("app/en.ftl", "a\nbc", 3, 4)
                                .with_message_id("hello")
                                .with_related({"first here", "app/de.ftl", 0, 5, 1, 1});
  EXPECT_EQ(
      i18n_error_json(located),
      "{\"code\":\"I18N_INTERNAL_JSON\",\"message\":\"say \\\"hi\\\"\\n\xc3\xa9\\u0001\",\"path\":\"app/en.ftl\",\"start\":3,"
      "\"end\":4,\"line\":2,\"column\":2,\"message_id\":\"hello\",\"related\":[{\"message\":\"first here\","
      "\"path\":\"app/de.ftl\",\"start\":0,\"end\":5,\"line\":1,\"column\":1}]}");
}

TEST(I18nErrorCode, TextsAreDistinctPrefixedAndInEnumOrder) {
  // The last enumerator, so the table cannot be shorter than the enum.
  const auto last = static_cast<std::size_t>(I18nErrorCode::UnsupportedTermVariable);
  std::string previous;
  for (std::size_t i = 0; i <= last; ++i) {
    const std::string text(i18n_error_code(static_cast<I18nErrorCode>(i)));
    EXPECT_TRUE(text.starts_with("I18N_")) << text;
    // Strict less-than checks order and uniqueness at once; the empty starting text sorts before
    // any code.
    EXPECT_LT(previous, text) << "codes sorted, none repeated";
    previous = text;
  }
  // Sorted texts could still be paired with the wrong enumerators, so two pairs are pinned by
  // name.
  EXPECT_EQ(i18n_error_code(I18nErrorCode::ActiveLocaleDuplicate), "I18N_ACTIVE_LOCALE_DUPLICATE");
  EXPECT_EQ(i18n_error_code(I18nErrorCode::UnsupportedTermVariable), "I18N_UNSUPPORTED_TERM_VARIABLE");
}

}  // namespace
}  // namespace velto::i18n
