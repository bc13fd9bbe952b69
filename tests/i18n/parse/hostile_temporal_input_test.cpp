// Huge and hostile typed dates and times get a result or the specified
// fault, in time linear in their size.

#include <gtest/gtest.h>

#include <string>

#include "i18n/parse/segment_input.h"
#include "i18n/parse/temporal_methods.h"
#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

// "text" reads one typed string and "boxes" reads separate fields. Dates and times are registered
// apart, so both can use the name "text".
FormatRegistrySpec registry() {
  FormatRegistrySpec r;
  r.date.insert_or_assign("text",
                          DateProfile{ProfileLength::Medium, DateInputProfile{TemporalInputMode::StrictText, {}}});
  r.date.insert_or_assign("boxes",
                          DateProfile{ProfileLength::Medium, DateInputProfile{TemporalInputMode::Segments, {}}});
  r.time.insert_or_assign("text", TimeProfile{ProfileLength::Short, TimeInputProfile{TemporalInputMode::StrictText}});
  return r;
}

// Reduces a result to one comparable string: "raised" plus the code for a failed call, the error
// name for a refused input, and the whole JSON if no error is named, so that a mismatch shows the
// value.
std::string error_of(const I18nResult<std::string>& r) {
  if (!r.ok()) return "raised " + r.error().code;
  const auto at = r.value().find("\"error\":\"");
  // The searched key with its opening quote is 9 characters long, and the closing quote and brace
  // add 2, hence 9 and 11.
  return at == std::string::npos ? r.value() : r.value().substr(at + 9, r.value().size() - at - 11);
}

TEST(HostileTemporalInput, HugeTexts) {
  const auto r = registry();
  const std::string megabyte(1 << 20, '1');
  // English text dates start with a month name, so digits fail as a name. German ones start with a
  // numeric day, where the same digits are too long a field.
  EXPECT_EQ(error_of(parse_date_json(r, "en", "text", megabyte)), "unknown_month_name");
  EXPECT_EQ(error_of(parse_date_json(r, "de", "text", megabyte)), "date_field_too_long");
  EXPECT_EQ(error_of(parse_time_json(r, "de", "text", megabyte)), "date_field_too_long");
  EXPECT_EQ(error_of(parse_date_json(r, "de", "text", "1." + std::string(100000, '.'))), "foreign_or_invalid_digit");
  // The date is complete before the dots begin, so they count as trailing input and not as a bad
  // field.
  EXPECT_EQ(error_of(parse_date_json(r, "de", "text", "01.02.2024" + std::string(100000, '.'))),
            "trailing_temporal_input");
  EXPECT_EQ(error_of(parse_date_segments_json(r, "en", "boxes", megabyte, "Mar", "1")), "date_field_too_long");
  EXPECT_EQ(error_of(parse_date_segments_json(r, "en", "boxes", "2024", "Mar" + megabyte, "1")),
            "trailing_month_input");
}

TEST(HostileTemporalInput, BidiCharactersEverywhere) {
  const auto r = registry();
  const std::string lrm = "\xe2\x80\x8e";
  std::string marked;
  // Puts a mark on both sides of every character, including between the digits of one field.
  for (const char c : std::string("01.02.2024")) marked += lrm + c + lrm;
  EXPECT_EQ(parse_date_json(r, "de", "text", marked).value(),
            R"({"state":"valid","value":{"year":2024,"month":2,"day":1},"error":null})");
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += lrm;
  EXPECT_EQ(parse_date_json(r, "de", "text", flood + "01.02.2024" + flood).value(),
            R"({"state":"valid","value":{"year":2024,"month":2,"day":1},"error":null})");
  // U+202B is an embedding, not a mark. It is refused even after a complete date and a flood of
  // ignored marks.
  EXPECT_EQ(error_of(parse_date_json(r, "de", "text", flood + "01.02.2024\xe2\x80\xab")), "bidi_control");
}

TEST(HostileTemporalInput, BrokenUtf8AndForeignDigits) {
  const auto r = registry();
  for (const char* broken : {"\xed\xa0\x80",
                             "01.\xed\xa0\x80"
                             ".2024",
                             "01.02.20\xe2\x80", "\xff\xfe", "01.02.2024\x80"}) {
    const auto result = parse_date_json(r, "de", "text", broken);
    // Broken bytes are a normal parse outcome: the call succeeds, and the fault stands inside the
    // JSON.
    ASSERT_TRUE(result.ok());
    EXPECT_NE(result.value().find("\"state\":\"invalid\""), std::string::npos) << result.value();
  }
  // Every script's digits but the locale's own are foreign.
  EXPECT_EQ(error_of(parse_date_json(r, "de", "text", "\xd9\xa0\xd9\xa1.02.2024")), "foreign_or_invalid_digit");
  // Fullwidth zero and one, U+FF10 and U+FF11.
  EXPECT_EQ(error_of(parse_date_json(r, "de", "text", "\xef\xbc\x90\xef\xbc\x91.02.2024")), "foreign_or_invalid_digit");
}

}  // namespace
}  // namespace velto::i18n::parse
