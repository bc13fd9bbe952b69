// Huge and hostile typed numbers get a result or the specified fault, in
// time linear in their size.

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

#include "i18n/parse/number_input.h"
#include "i18n/parse/percent_input.h"
#include "parse_test_support.h"
#include "text/utf8.h"

namespace velto::i18n::parse {
namespace {

using testing::english_symbols;

TEST(HostileNumberInput, HugeInputs) {
  const auto s = english_symbols();
  const std::string megabyte(1 << 20, '7');
  EXPECT_EQ(parse_localized_number(s, megabyte).error, "number_out_of_range");
  EXPECT_EQ(parse_localized_number(s, "0." + megabyte).error, "number_out_of_range");
  EXPECT_EQ(parse_number_input(s, NumberNotation::DecimalOrScientific, megabyte + "e-1").error, "number_out_of_range");

  // Every group here is well formed, so the fault can only come from the count of 300,001 digits.
  std::string grouped = "1";
  for (int i = 0; i < 100000; ++i) grouped += ",000";
  EXPECT_EQ(parse_localized_number(s, grouped).error, "number_out_of_range");
  // The same separators give different faults by place: after the last digit the group is merely
  // unfinished, before the first one it is empty.
  std::string separators(100000, ',');
  EXPECT_EQ(parse_localized_number(s, "1" + separators).error, "unfinished_group");
  EXPECT_EQ(parse_localized_number(s, separators + "1").error, "empty_group");
  std::string dots(100000, '.');
  EXPECT_EQ(parse_localized_number(s, "1" + dots + "1").error, "multiple_decimal_separators");
  std::string exponents(100000, 'e');
  EXPECT_EQ(parse_number_input(s, NumberNotation::DecimalOrScientific, "1" + exponents).error, "multiple_exponents");
}

// The zero of every decimal digit block: only the locale's own digits read.
TEST(HostileNumberInput, EveryUnicodeDigitBlock) {
  const auto s = english_symbols();
  int blocks = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    // Keeps the zeros of the decimal digit blocks. Unicode encodes such digits contiguously in
    // ascending order, so c + d below is the digit d of the same script.
    if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER || u_charDigitValue(c) != 0) continue;
    ++blocks;
    std::string text;
    for (int d = 0; d < 10; ++d) utf8::append(text, static_cast<char32_t>(c + d));
    const auto r = parse_localized_number(s, text);
    if (c == U'0') {
      EXPECT_EQ(r.value, std::optional<std::string>("0123456789"));
    } else {
      EXPECT_EQ(r.error, "foreign_or_invalid_digit") << std::hex << c;
    }
  }
  // Guards against a filter that matches next to nothing, which would let the loop pass without
  // testing foreign digits.
  EXPECT_GT(blocks, 50);
}

TEST(HostileNumberInput, BidiCharactersAndBrokenUtf8) {
  const auto s = english_symbols();
  std::string controls;
  // An embedding, an override, an isolate, its terminator and the left-to-right mark, each placed
  // after a digit.
  for (const char* c : {"\xe2\x80\xaa", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa9", "\xe2\x80\x8e"}) {
    controls += "1";
    controls += c;
  }
  // The plain number reader has no fault of its own for these and calls them foreign, whereas the
  // percent reader below names the bidi control.
  EXPECT_EQ(parse_localized_number(s, controls).error, "foreign_or_invalid_digit");
  PercentInputParser p{
      s, {PercentPattern{"-", "%", true}, PercentPattern{"+", "%", false}, PercentPattern{"", "%", false}}};
  EXPECT_EQ(parse_percent_input(p, PercentAffix::Required, controls + "%").error, "bidi_control");

  // A lone surrogate encoded in UTF-8, a truncated sequence, a stray
  // continuation byte: foreign characters, never a crash.
  for (const char* broken : {"1\xed\xa0\x80", "1\xe2\x80",
                             "\x80"
                             "1",
                             "1\xff",
                             "1,\xed\xa0\x80"
                             "00"}) {
    // Some literals above are split after a hex escape, because a digit following it directly
    // would be read as part of the escape. The error name is left open here; only the invalid
    // state is required.
    const auto r = parse_localized_number(s, broken);
    EXPECT_EQ(r.state, ParseState::invalid) << broken;
  }
}

}  // namespace
}  // namespace velto::i18n::parse
