// Message location: a diagnostic placed at a message's definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "i18n/catalog/locate_message.h"

namespace velto::i18n {
namespace {

TEST(I18nErrorRecord, MessageDiagnosticsFindTheDefinition) {
  CatalogSpec catalog;
  catalog.path = "app/en.ftl";
  catalog.source = "# c\nhello-world = x\nhello   = Hi\nhello\n";
  struct Case {
    std::string id;
    std::uint64_t start, end, line, column;
  };
  const Case cases[] = {
      {"hello", 20, 25, 3, 1},
      {"hello-world", 4, 15, 2, 1},
      {"missing", 0, 7, 1, 1},
      {"hel", 0, 3, 1, 1},
  };
  for (const Case& c : cases) {
    const I18nError e = locate_message_diagnostic(I18nErrorCode::ParamMissing, "msg", catalog, c.id);
    EXPECT_EQ(e.code, "I18N_PARAM_MISSING");
    EXPECT_EQ(e.message, "msg");
    EXPECT_EQ(*e.path, "app/en.ftl");
    EXPECT_EQ(*e.message_id, c.id);
    EXPECT_EQ(*e.start, c.start) << c.id;
    EXPECT_EQ(*e.end, c.end) << c.id;
    EXPECT_EQ(*e.line, c.line) << c.id;
    EXPECT_EQ(*e.column, c.column) << c.id;
  }
  // A tab before "=" matches; the last line needs no line feed.
  catalog.source = "a = 1\nlast\t= 2";
  EXPECT_EQ(*locate_message_diagnostic(I18nErrorCode::ParamMissing, "m", catalog, "last").start, 6u);
  // Known ranges win over the text scan.
  catalog.definition_ranges["last"] = ByteRange{2, 3};
  const I18nError known = locate_message_diagnostic(I18nErrorCode::ParamMissing, "m", catalog, "last");
  EXPECT_EQ(*known.start, 2u);
  EXPECT_EQ(*known.end, 3u);
  EXPECT_EQ(*known.column, 3u);
}

}  // namespace
}  // namespace velto::i18n
