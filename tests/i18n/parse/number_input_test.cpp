/*
 * Checks how typed, localized numbers are turned into plain decimal strings or into a named fault.
 * Most cases run through one table helper, which parses with given symbols and notation and
 * compares the written JSON, so state, value and error are checked together. Symbols are either
 * English ones, sometimes altered by hand to isolate a rule, or loaded from real locale data. The
 * tests go from plain decimals and digit limits over grouping and exponents to typed spaces, signs
 * and whole locales.
 */
#include "i18n/parse/number_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

using testing::english_symbols;
using testing::locale_symbols;

struct Case {
  std::string input;
  std::string json;  // the written result
};

void expect_cases(const number::NumberInputSymbols& symbols, NumberNotation notation, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // EXPECT and not ASSERT, so one wrong row does not hide the rows after it. The input is
    // printed because many rows share the same JSON.
    EXPECT_EQ(write_number_parse_result(parse_number_input(symbols, notation, c.input)), c.json)
        << "input: " << c.input;
  }
}

std::string valid(const std::string& value) { return R"({"state":"valid","value":")" + value + R"(","error":null})"; }
// Incomplete and invalid both carry a null value; they differ in whether the text counts as
// unfinished typing or as wrong.
std::string incomplete(const std::string& k) { return R"({"state":"incomplete","value":null,"error":")" + k + "\"}"; }
std::string invalid(const std::string& k) { return R"({"state":"invalid","value":null,"error":")" + k + "\"}"; }

TEST(NumberInput, EnglishLikeDecimal) {
  // "1,23" is incomplete because one more digit completes the group, while "1,2345" is invalid
  // since further typing cannot shorten it. White space at either end has its own fault, but
  // inside the number it is a foreign character. Valid values lose the separators and a plus sign
  // and keep everything else, so "-0012.50" and "-00" come back as typed. In "1x,234.5,6" the bad
  // digit is reported ahead of the later separator in the fraction.
  expect_cases(english_symbols(), NumberNotation::Decimal,
               {
                   {"", incomplete("empty")},
                   {" 12", invalid("whitespace")},
                   {"12 ", invalid("whitespace")},
                   {"12\xe3\x80\x80", invalid("whitespace")},  // U+3000
                   {"1 234", invalid("foreign_or_invalid_digit")},
                   {"-", incomplete("sign_without_digits")},
                   {"+", incomplete("sign_without_digits")},
                   {"+-5", invalid("foreign_or_invalid_digit")},
                   {"1.2.3", invalid("multiple_decimal_separators")},
                   {".5", incomplete("missing_integer_digits")},
                   {"-.5", incomplete("missing_integer_digits")},
                   {"12.", incomplete("missing_fraction_digits")},
                   {"1,", incomplete("unfinished_group")},
                   {"1,,", incomplete("unfinished_group")},
                   {",234", invalid("empty_group")},
                   {"1,,234", invalid("empty_group")},
                   {"1,23", incomplete("unfinished_group")},
                   {"1,2x", incomplete("unfinished_group")},  // the group is judged before its digits
                   {"1,2345", invalid("wrong_primary_group")},
                   {"1234,567", invalid("wrong_leading_group")},
                   {"1,234,567.5", valid("1234567.5")},
                   {"1,234.5,6", invalid("grouping_in_fraction")},
                   {"1x,234.5,6", invalid("foreign_or_invalid_digit")},
                   {"12a", invalid("foreign_or_invalid_digit")},
                   {"-0012.50", valid("-0012.50")},
                   {"007", valid("007")},
                   {"00.12", valid("00.12")},
                   {"+7", valid("7")},
                   {"-0", valid("-0")},
                   {"-00", valid("-00")},
                   {"1e5", invalid("foreign_or_invalid_digit")},
               });
}

TEST(NumberInput, DigitCountLimits) {
  const auto s = english_symbols();
  // 32768 integer digits, the most that are accepted; one more zero is out of range.
  const std::string limit = "1" + std::string(32767, '0');
  EXPECT_EQ(parse_localized_number(s, limit).value, limit);
  EXPECT_EQ(parse_localized_number(s, limit + "0").error, "number_out_of_range");
  // The fraction has its own limit of 32768 digits. The leading "0" is not charged to it, or this
  // text with its 32769 digits would fail.
  const std::string fraction = "0." + std::string(32768, '5');
  EXPECT_TRUE(parse_localized_number(s, fraction).is_valid());
  EXPECT_EQ(parse_localized_number(s, fraction + "5").error, "number_out_of_range");
}

TEST(NumberInput, OtherGroupingAndDigits) {
  auto indian = english_symbols();
  // With a secondary size of 2, "1,234,567" fails on its middle group of three, and "123,45,678"
  // fails because the leading group may not be longer than a secondary one.
  indian.secondary_group = 2;
  expect_cases(indian, NumberNotation::Decimal,
               {
                   {"12,34,567", valid("1234567")},
                   {"1,23,456", valid("123456")},
                   {"1,234,567", invalid("wrong_secondary_group")},
                   {"123,45,678", invalid("wrong_leading_group")},
               });
  auto ungrouped = english_symbols();
  // A size of zero turns grouping off. A final separator is still reported as an unfinished group,
  // before the question whether grouping is allowed.
  ungrouped.primary_group = 0;
  ungrouped.secondary_group = 0;
  expect_cases(ungrouped, NumberNotation::Decimal,
               {{"1,234", invalid("grouping_not_allowed")}, {"1,", incomplete("unfinished_group")}});

  auto arabic = english_symbols();
  for (int i = 0; i < 10; ++i) {
    std::string d = "\xd9";
    // U+0660 to U+0669 are encoded as D9 A0 to D9 A9, so the second byte alone selects the digit.
    d += static_cast<char>(0xa0 + i);  // U+0660 + i
    arabic.digits[static_cast<std::size_t>(i)] = d;
  }
  expect_cases(arabic, NumberNotation::Decimal,
               {{"12", invalid("foreign_or_invalid_digit")}, {"\xd9\xa1\xd9\xa2", valid("12")}});

  auto minus = english_symbols();
  // The typed ASCII hyphen stays accepted beside the locale's own minus, and both are written as
  // "-".
  minus.minus_prefix = "\xe2\x88\x92";  // U+2212
  expect_cases(minus, NumberNotation::Decimal,
               {{"\xe2\x88\x92"
                 "5",
                 valid("-5")},
                {"-5", valid("-5")}});
}

TEST(NumberInput, Scientific) {
  // The exponent moves the point through the typed digits without trimming: "1.50e1" gives 15.0
  // and "0e2" gives 000. Its size may be at most 32767, even for a zero value. The shifted number
  // must also fit: "10E+32767" needs 2 + 32767 = 32769 integer digits and fails. "0.00E-32767"
  // would need as many fraction digits, but a zero shrinks to "0" and keeps its sign. A second
  // exponent is reported before the leading space in " 1e5e".
  expect_cases(english_symbols(), NumberNotation::DecimalOrScientific,
               {
                   {"1e5", valid("100000")},
                   {"1.5e3", valid("1500")},
                   {"12E-3", valid("0.012")},
                   {"1.50e1", valid("15.0")},
                   {"15e-1", valid("1.5")},
                   {"0.5e-3", valid("0.0005")},
                   {"007e0", valid("007")},
                   {"0e2", valid("000")},
                   {"-0e1", valid("-00")},
                   {"1e", incomplete("missing_exponent_digits")},
                   {"1e-", incomplete("missing_exponent_digits")},
                   {"e5", incomplete("empty")},
                   {"1e5e2", invalid("multiple_exponents")},
                   {" 1e5e", invalid("multiple_exponents")},
                   {"1e5 ", invalid("foreign_or_invalid_exponent_digit")},
                   {"1e1,0", invalid("foreign_or_invalid_exponent_digit")},
                   {"1,2e5", incomplete("unfinished_group")},
                   {"1E+32768", invalid("exponent_out_of_range")},
                   {"1E-32768", invalid("exponent_out_of_range")},
                   {"1e40000", invalid("exponent_out_of_range")},
                   {"0e40000", invalid("exponent_out_of_range")},
                   {"10E+32767", invalid("number_out_of_range")},
                   {"1.25E-32767", invalid("number_out_of_range")},
                   {"0.00E-32767", valid("0")},
                   {"-0.00E-32767", valid("-0")},
                   {"1E+0032767", valid("1" + std::string(32767, '0'))},
                   {"0.0E+32767", valid(std::string(32768, '0'))},
               });
  // 1 + 32767 = 32768 fraction digits just fit, while "1.25E-32767" in the table needs one more.
  EXPECT_TRUE(parse_number_input(english_symbols(), NumberNotation::DecimalOrScientific, "1.5E-32767").is_valid());
}

// A naive reader would wrap 4294967297 (2^32 + 1) into the exponent 1.
TEST(NumberInput, LongExponentsSaturateInsteadOfWrapping) {
  const auto s = english_symbols();
  // The second text is 2^64 + 1, which would wrap to 1 in 64 bits, and the third tries the
  // negative side.
  for (const char* text : {"1e4294967297", "1e18446744073709551617", "1e-4294967297"}) {
    EXPECT_EQ(parse_number_input(s, NumberNotation::DecimalOrScientific, text).error, "exponent_out_of_range") << text;
  }
  const std::string many = "1e" + std::string(1 << 20, '9');
  EXPECT_EQ(parse_number_input(s, NumberNotation::DecimalOrScientific, many).error, "exponent_out_of_range");
  // Leading zeros do not count towards the exponent's size, so its value must be limited and not
  // its length.
  EXPECT_EQ(parse_number_input(s, NumberNotation::DecimalOrScientific, "1e" + std::string(100, '0') + "3").value,
            "1000");
}

// Where a locale groups with white space, people type U+0020 or U+00A0
// (no keyboard types U+202F): each of the three counts as the separator in
// a grouping position, and the group rules still apply to it. A final
// separator is an unfinished group, as "1," is in English.
TEST(NumberInput, TypedSpacesServeAWhiteSpaceGroupingSeparator) {
  struct Locale {
    const char* tag;
    const char* grouping;
  };
  const std::string nbsp = "\xc2\xa0";
  const std::string nnbsp = "\xe2\x80\xaf";
  for (const auto& [tag, expected_grouping] :
       {Locale{"fr", "\xe2\x80\xaf"}, Locale{"ru", "\xc2\xa0"}, Locale{"sv", "\xc2\xa0"}}) {
    SCOPED_TRACE(tag);
    const auto symbols = locale_symbols(tag);
    // Guards the table: if the locale data gave another separator, the rows below would no longer
    // test what they are meant to.
    ASSERT_EQ(symbols.grouping, expected_grouping);
    const std::string& d = symbols.decimal;
    // Each locale is tried with all three spaces, so French, whose data has U+202F, must also take
    // U+0020 and U+00A0.
    for (const std::string& space : {std::string(" "), nbsp, nnbsp}) {
      // The three spaces look alike in a failure message, but their UTF-8 lengths of 1, 2 and 3
      // bytes tell them apart.
      SCOPED_TRACE("space of " + std::to_string(space.size()) + " bytes");
      // Position decides what a space means. Between digits it separates groups, and one space
      // after "1" is an unfinished group. A leading space, or two at the end, is stray white
      // space, unlike the English "1,,", which stays an unfinished group. "12 34 567" fails on its
      // middle group of two digits.
      expect_cases(symbols, NumberNotation::Decimal,
                   {
                       {"1" + space + "234" + d + "5", valid("1234.5")},
                       {"-12" + space + "345" + space + "678", valid("-12345678")},
                       {"1" + space + "234" + space + "567" + d + "25", valid("1234567.25")},
                       {"1" + space, incomplete("unfinished_group")},
                       {"1" + space + "23", incomplete("unfinished_group")},
                       {"12" + space + "34" + space + "567", invalid("wrong_secondary_group")},
                       {"1" + space + "2345", invalid("wrong_primary_group")},
                       {"1234" + space + "567", invalid("wrong_leading_group")},
                       {"1" + space + space + "234", invalid("empty_group")},
                       {"1" + space + "234" + d + "5" + space + "6", invalid("grouping_in_fraction")},
                       {space + "1", invalid("whitespace")},
                       {"1" + space + "234" + space + space, invalid("whitespace")},
                   });
    }
    // Other white space is no grouping separator.
    expect_cases(symbols, NumberNotation::Decimal,
                 {{"1\xe2\x80\x89"
                   "234",
                   invalid("foreign_or_invalid_digit")},  // U+2009
                  {"1\t234", invalid("foreign_or_invalid_digit")},
                  {"1\t", invalid("whitespace")}});
  }
  // A separator that is not white space matches only as the data gives it:
  // Swiss German groups with U+2019, never with the typed apostrophe.
  const auto de_ch = locale_symbols("de-CH");
  ASSERT_EQ(de_ch.grouping, "\xe2\x80\x99");
  // Here a space is foreign between digits and plain white space at the end, so "1 " is invalid
  // and not an unfinished group.
  expect_cases(de_ch, NumberNotation::Decimal,
               {
                   {"1\xe2\x80\x99"
                    "234.5",
                    valid("1234.5")},
                   {"1\xe2\x80\x99", incomplete("unfinished_group")},
                   {"1'234.5", invalid("foreign_or_invalid_digit")},
                   {"1 234.5", invalid("foreign_or_invalid_digit")},
                   {"1\xc2\xa0"
                    "234.5",
                    invalid("foreign_or_invalid_digit")},
                   {"1 ", invalid("whitespace")},
               });
  // Where the separator is not white space, a typed space is no separator.
  expect_cases(english_symbols(), NumberNotation::Decimal,
               {{"1 234", invalid("foreign_or_invalid_digit")}, {"1 ", invalid("whitespace")}});
  // Another white space that the data might give still matches as itself.
  auto thin = english_symbols();
  // U+2009 was foreign to the locales above. Once it is the separator itself it matches, and
  // because it is white space a typed U+0020 works in its place.
  thin.grouping = "\xe2\x80\x89";  // U+2009
  expect_cases(thin, NumberNotation::Decimal,
               {{"1\xe2\x80\x89"
                 "234",
                 valid("1234")},
                {"1 234", valid("1234")},
                {"1\xe2\x80\x89", incomplete("unfinished_group")},
                {"1\xe2\x80\x89"
                 "234.5\xe2\x80\x89"
                 "6",
                 invalid("grouping_in_fraction")}});
}

// Persian writes its minus as U+200E U+2212: people type the sign without
// the invisible mark, and with it when they paste formatted text.
TEST(NumberInput, SignAffixesMatchWithAndWithoutBidiMarks) {
  const auto fa = locale_symbols("fa");
  // The rows below prove something only if the data really puts the invisible mark in the minus
  // sign.
  ASSERT_NE(fa.minus_prefix.find("\xe2\x80\x8e"), std::string::npos) << fa.minus_prefix;
  const std::string five = fa.digits[5];
  // The full affix, the bare U+2212 and the ASCII hyphen all give "-5". The digit must be the
  // locale's own, so an ASCII "5" is refused.
  expect_cases(fa, NumberNotation::Decimal,
               {
                   {fa.minus_prefix + five, valid("-5")},
                   {"\xe2\x88\x92" + five, valid("-5")},
                   {"-" + five, valid("-5")},
                   {"5", invalid("foreign_or_invalid_digit")},
               });
}

TEST(NumberInput, RealLocaleData) {
  const auto de = locale_symbols("de");
  // In German the comma is the decimal separator, so in "1,234.5" the point falls into the
  // fraction and is reported as grouping there.
  expect_cases(de, NumberNotation::Decimal,
               {{"1.234,5", valid("1234.5")}, {"1,234.5", invalid("grouping_in_fraction")}});
  const auto ar = locale_symbols("ar-EG");
  // The exponent letter stays a Latin "e", but the digits after it must be the locale's own: 1.5e2
  // in Arabic digits gives 150, and an ASCII 2 is refused.
  expect_cases(ar, NumberNotation::DecimalOrScientific,
               {{ar.digits[1] + ar.decimal + ar.digits[5] + "e" + ar.digits[2], valid("150")},
                {ar.digits[1] + "e2", invalid("foreign_or_invalid_exponent_digit")}});
  const auto hi = locale_symbols("hi-IN");
  // Confirms with loaded data the 3 and 2 grouping that was set by hand above.
  expect_cases(hi, NumberNotation::Decimal, {{"12,34,567", valid("1234567")}});
}

}  // namespace
}  // namespace velto::i18n::parse
