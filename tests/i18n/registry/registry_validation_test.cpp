// Validation order, the name rule, year windows and the revision.
#include <gtest/gtest.h>

#include <string>

#include "crypto/sha256.h"
#include "i18n/registry/registry_json.h"
#include "i18n/registry/registry_validation.h"

namespace velto::i18n {
namespace {

// The && stops finish_document from running once reading has failed, so the logged message is that
// of the first failure. EXPECT_TRUE is not fatal: the registry comes back as far as it was filled
// and the calling test goes on.
FormatRegistrySpec parse(std::string_view doc) {
  json::Reader r(doc);
  FormatRegistrySpec registry;
  EXPECT_TRUE(read_format_registry(r, registry) && r.finish_document()) << r.error().text();
  return registry;
}

// "ok <revision>" or "<code>: <message>".
std::string validate(std::string_view doc) {
  auto result = validate_format_registry(parse(doc));
  // Callers cut the first two or three characters to tell success from failure, so the prefix has
  // to stay "ok" and one space.
  if (result.ok()) return "ok " + result.value().revision;
  const I18nError& e = result.error();
  // Registry errors carry a code and a message and no place. Filling a path, a span, a position, a
  // message id or a related entry fails here, in whichever test met the error.
  EXPECT_FALSE(e.path || e.start || e.end || e.line || e.column || e.message_id || !e.related.empty());
  return e.code + ": " + e.message;
}

// The year is pasted in as raw JSON, so "-1" and "null" work as well as a plain number. The result
// is a whole date map: "d" and "1950" give
// {"d":{"length":"short","input":{"mode":"segments","two_digit_year_start":1950}}}.
std::string date_with_year(const char* name, const char* year) {
  return std::string("{\"") + name +
         "\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\",\"two_digit_year_start\":" + year + "}}}";
}

TEST(FormatRegistryValidation, EmptyRegistryRevisionIsTheDigestOfItsText) {
  const std::string empty_text =
      "{\"number\":{},\"percent\":{},\"currency\":{},\"date\":{},\"time\":{},\"datetime\":{},\"relative_time\":{},"
      "\"list\":{},\"unit\":{}}";
  // Checked before hashing, because a typing slip in the text would otherwise show up as two
  // unlike digests with no hint of the cause.
  ASSERT_EQ(empty_text.size(), 113u);
  const std::string want = "ok " + crypto::sha256_hex(empty_text);
  EXPECT_EQ(validate("{}"), want);
  EXPECT_EQ(validate("[]"), want);
  EXPECT_EQ(want.size(), 3u + 64u);
}

TEST(FormatRegistryValidation, NormalisedRegistriesShareARevision) {
  // The revision follows the registry as read, not its spelling. The pairs cover a left-out input
  // against its decimal default, name order together with the positional form (unit is the ninth
  // slot), a repeated name where the last profile wins, and a null input against a missing one.
  const std::pair<const char*, const char*> same[] = {
      {"{\"number\":{\"a\":{}}}", "{\"number\":{\"a\":{\"input\":{\"notation\":\"decimal\"}}}}"},
      {"{\"unit\":{\"b\":{\"width\":\"long\"},\"a\":{\"width\":\"short\"}}}",
       "[{},{},{},{},{},{},{},{},{\"a\":[\"short\"],\"b\":{\"width\":{\"long\":null}}}]"},
      {"{\"unit\":{\"a\":{\"width\":\"long\"},\"a\":{\"width\":\"short\"}}}",
       "{\"unit\":{\"a\":{\"width\":\"short\"}}}"},
      {"{\"date\":{\"d\":{\"length\":\"short\"}}}", "{\"date\":{\"d\":{\"input\":null,\"length\":\"short\"}}}"},
  };
  for (const auto& [a, b] : same) {
    const std::string ra = validate(a);
    // Two documents refused with the same error would also compare equal, so the first has to be a
    // success before the pair means anything.
    ASSERT_EQ(ra.substr(0, 3), "ok ") << ra;
    EXPECT_EQ(ra, validate(b)) << a << " vs " << b;
  }
  // Guards the pairs above against a revision that ignores the profiles: long and short widths
  // have to give different ones.
  EXPECT_NE(validate("{\"unit\":{\"a\":{\"width\":\"long\"}}}"), validate("{\"unit\":{\"a\":{\"width\":\"short\"}}}"));
}

TEST(FormatRegistryValidation, NameRuleAndMessages) {
  struct Case {
    std::string doc;
    std::string want;  // "ok" or the error
  };
  // The name goes into the document unescaped, so the cases spell JSON escapes themselves. A
  // backslash and n in the document is read as a line feed, which the name rule refuses and the
  // message prints as an escape again; the two-byte letters come back in the message as they are.
  const auto list = [](std::string_view name) {
    return "{\"list\":{\"" + std::string(name) + "\":{\"kind\":\"and\",\"length\":\"wide\"}}}";
  };
  const Case cases[] = {
      {list("A-1_b"), "ok"},
      {list("x"), "ok"},
      {list("9"), "ok"},
      {list(""),
       "I18N_FORMAT_PROFILE_NAME: list format profile name \"\" must use only ASCII letters, digits, '-' and '_'"},
      {list("a.b"),
       "I18N_FORMAT_PROFILE_NAME: list format profile name \"a.b\" must use only ASCII letters, digits, '-' and '_'"},
      {list("a b"),
       "I18N_FORMAT_PROFILE_NAME: list format profile name \"a b\" must use only ASCII letters, digits, '-' and '_'"},
      {list("\xc3\xa9"),
       "I18N_FORMAT_PROFILE_NAME: list format profile name \"\xc3\xa9\" must use only ASCII letters, digits, '-' and '_'"},
      {list("\xc3\x9f"),
       "I18N_FORMAT_PROFILE_NAME: list format profile name \"\xc3\x9f\" must use only ASCII letters, digits, '-' and '_'"},
      {list("a\\n"),
       "I18N_FORMAT_PROFILE_NAME: list format profile name \"a\\n\" must use only ASCII letters, digits, '-' and '_'"},
      {list("a\\u200e\\\""),
       "I18N_FORMAT_PROFILE_NAME: list format profile name \"a\\u{200e}\\\"\" must use only ASCII letters, digits, '-' and '_'"},
      {"{\"relative_time\":{\"x y\":{\"unit\":\"day\"}}}",
       "I18N_FORMAT_PROFILE_NAME: relative_time format profile name \"x y\" must use only ASCII letters, digits, '-' and '_'"},
  };
  for (const Case& c : cases) {
    const std::string got = validate(c.doc);
    // A success ends in a digest that the table does not spell out, so it is compared by its first
    // two characters; an error is compared whole.
    EXPECT_EQ(c.want == "ok" ? got.substr(0, 2) : got, c.want) << c.doc;
  }
}

TEST(FormatRegistryValidation, FirstErrorFollowsKindThenNameThenYearOrder) {
  struct Case {
    std::string doc;
    std::string want;
  };
  // Several documents are written in the opposite order to the one expected, so that document
  // order cannot pass for the rule. In the date-time case the name "a" also sorts before "d1",
  // which shows that the kind is compared before the name.
  const Case cases[] = {
      // A name error in a later kind wins over a year error.
      {"{\"date\":" + date_with_year("d", "0") + ",\"unit\":{\"b!\":{\"width\":\"long\"}}}",
       "I18N_FORMAT_PROFILE_NAME: unit format profile name \"b!\" must use only ASCII letters, digits, '-' and '_'"},
      // Kind order before name order.
      {"{\"percent\":{\"a!\":{\"input\":{\"affix\":\"omit\"}}},\"number\":{\"z!\":{}}}",
       "I18N_FORMAT_PROFILE_NAME: number format profile name \"z!\" must use only ASCII letters, digits, '-' and '_'"},
      // Name order within a map.
      {"{\"unit\":{\"b!\":{\"width\":\"long\"},\"a!\":{\"width\":\"long\"}}}",
       "I18N_FORMAT_PROFILE_NAME: unit format profile name \"a!\" must use only ASCII letters, digits, '-' and '_'"},
      // Date before date-time.
      {"{\"datetime\":{\"a\":{\"length\":\"short\",\"time_zone_name\":\"none\",\"input\":{\"mode\":\"segments\","
       "\"two_digit_year_start\":0}}},\"date\":" +
           date_with_year("d1", "9901") + "}",
       "I18N_FORMAT_PROFILE: date format profile \"d1\" has two_digit_year_start outside 1 through 9900"},
      {"{\"datetime\":{\"a\":{\"length\":\"short\",\"time_zone_name\":\"none\",\"input\":{\"mode\":\"segments\","
       "\"two_digit_year_start\":-1}}}}",
       "I18N_FORMAT_PROFILE: datetime format profile \"a\" has two_digit_year_start outside 1 through 9900"},
      {"{\"date\":" + date_with_year("d", "0") + "}",
       "I18N_FORMAT_PROFILE: date format profile \"d\" has two_digit_year_start outside 1 through 9900"},
      {"{\"date\":" + date_with_year("d", "-1") + "}",
       "I18N_FORMAT_PROFILE: date format profile \"d\" has two_digit_year_start outside 1 through 9900"},
  };
  for (const Case& c : cases) EXPECT_EQ(validate(c.doc), c.want) << c.doc;
  // Both ends of the range are allowed: 1 and 9900 pass where 0 and 9901 fail above. A null year
  // counts as not given.
  for (const char* ok_year : {"1", "9900", "null"}) {
    EXPECT_EQ(validate("{\"date\":" + date_with_year("d", ok_year) + "}").substr(0, 3), "ok ") << ok_year;
  }
  EXPECT_EQ(validate("{\"date\":{\"d\":{\"length\":\"short\"}}}").substr(0, 3), "ok ");
  EXPECT_EQ(validate("{\"date\":{\"d\":{\"length\":\"short\",\"input\":{\"mode\":\"segments\"}}}}").substr(0, 3),
            "ok ");
}

TEST(FormatRegistryValidation, ValidationKeepsTheRegistryAndCloneKeepsTheRevision) {
  const FormatRegistrySpec registry =
      parse("{\"unit\":{\"u\":{\"width\":\"short\"}},\"date\":" + date_with_year("d", "1950") + "}");
  // Each validation gets its own clone, which leaves the original for the comparisons below.
  auto first = validate_format_registry(registry.clone());
  auto second = validate_format_registry(registry.clone());
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value().revision, second.value().revision);
  EXPECT_EQ(first.value().registry, registry);
  // Ties the revision to the written form: it is the SHA-256 of the registry's JSON text, in
  // lower-case hex. The digest function takes that same text and has to agree once its bytes are
  // spelled as hex.
  EXPECT_EQ(first.value().revision, crypto::sha256_hex(write_format_registry_json(registry)));
  EXPECT_EQ(crypto::hex_lower(format_registry_digest(write_format_registry_json(registry))), first.value().revision);
  const I18nError e = format_registry_json_error("boom");
  EXPECT_EQ(e.code, "I18N_FORMAT_PROFILE_JSON");
  EXPECT_EQ(e.message, "boom");
}

}  // namespace
}  // namespace velto::i18n
