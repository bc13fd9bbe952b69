// Our joining of list patterns against the library's list formatter, for
// every locale the library has, each kind and width, with lists of one to
// six items and items that the Spanish and Hebrew connectors react to.

#include <gtest/gtest.h>

#include <unicode/listformatter.h>

#include <memory>
#include <string>
#include <vector>

#include "i18n/value_format/list_patterns.h"

namespace velto::i18n::value_format {
namespace {

// Gives the reference text. The library formatter takes UTF-16 strings, so each UTF-8 item is
// converted first and the joined result is converted back, which lets the test compare it byte for
// byte with the joiner's output.
std::string library_join(const icu::ListFormatter& library, const std::vector<std::string_view>& items) {
  std::vector<icu::UnicodeString> texts;
  for (const auto item : items) texts.push_back(icu::UnicodeString::fromUTF8(std::string(item)));
  icu::UnicodeString joined;
  UErrorCode status = U_ZERO_ERROR;
  library.format(texts.data(), static_cast<int32_t>(texts.size()), joined, status);
  std::string out;
  joined.toUTF8String(out);
  return out;
}

// Builds 84 lists: 6 prefixes of the word table, then 3 lists for each of its 26 words. The views
// point at string literals, which live as long as the program, so they stay valid after the local
// table is gone.
std::vector<std::vector<std::string_view>> sample_lists() {
  const std::vector<std::string_view> words = {
      "Ana",         "Ian",        "iglesia",      "Hiena",  "hielo",  "HIELO", "hia",    "Oscar",     "ocho",
      "Hora",        "8",          "80",           "11",     "11 de",  "110",   "1",      "",          "y",
      "\u00cdndigo", "\u00d3scar", "\u05d0\u05d1", "\ufb20", "\u05cf", "a b",   "\u202e", "\U0001f600"};
  std::vector<std::vector<std::string_view>> out;
  for (std::size_t n = 1; n <= 6; ++n) out.emplace_back(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(n));
  // A connector may depend on the word after it, so each word comes last in a pair and in a
  // triple. In the list of four it comes first, where no connector precedes it.
  for (const auto word : words) {
    out.push_back({"x", word});
    out.push_back({"x", "y", word});
    out.push_back({word, "x", "y", "z"});
  }
  return out;
}

TEST(ListJoiner, JoinsAsTheLibraryDoesInEveryLocale) {
  const auto lists = sample_lists();
  int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  std::size_t own = 0;
  std::size_t total = 0;
  struct Style {
    UListFormatterType type;
    UListFormatterWidth width;
    const char* name;
  };
  // The library formatter is made from the type and width but the joiner is built with the name,
  // so all three must agree in a row, or two different styles would be compared.
  const Style styles[] = {{ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, "standard"},
                          {ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_SHORT, "standard-short"},
                          {ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_NARROW, "standard-narrow"},
                          {ULISTFMT_TYPE_OR, ULISTFMT_WIDTH_WIDE, "or"},
                          {ULISTFMT_TYPE_OR, ULISTFMT_WIDTH_SHORT, "or-short"},
                          {ULISTFMT_TYPE_OR, ULISTFMT_WIDTH_NARROW, "or-narrow"}};
  for (int32_t i = 0; i < count; ++i) {
    for (const auto& style : styles) {
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::ListFormatter> library(
          icu::ListFormatter::createInstance(available[i], style.type, style.width, status));
      ASSERT_TRUE(U_SUCCESS(status) && library) << available[i].getName();
      const auto joiner = ListJoiner::build(available[i], style.name, *library);
      ++total;
      if (!joiner) continue;
      ++own;
      for (const auto& items : lists) {
        std::string ours;
        if (!joiner->join(items, ours)) continue;
        ASSERT_EQ(ours, library_join(*library, items)) << available[i].getName() << " " << style.name;
      }
    }
  }
  // Styles without a joiner are skipped in the loop, so this is the check that makes such a gap
  // fail.
  EXPECT_EQ(own, total);
}

}  // namespace
}  // namespace velto::i18n::value_format
