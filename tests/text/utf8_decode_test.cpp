// text/utf8.h's decoders against its encoder, over every code point, and
// the ASCII prefix at every place a non-ASCII byte can stand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/utf8.h"

namespace velto {
namespace {

TEST(Utf8Decode, EveryCodePointComesBackAndOnlyTheKeepingDecoderTakesSurrogates) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // The leading byte puts the sequence at offset 1, so a decoder that ignored its offset would
    // fail; the encoded length is then the size less one.
    std::string bytes = "x";
    utf8::append(bytes, c);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    char32_t strict = 0, kept = 0;
    const auto code = static_cast<std::uint32_t>(c);
    const int length = static_cast<int>(bytes.size() - 1);
    // Zero means refused. U+D800 encodes to three bytes, so the strict decoder must return 0 here
    // and the keeping one 3.
    ASSERT_EQ(utf8::decode_strict(bytes, 1, strict), surrogate ? 0 : length) << code;
    ASSERT_EQ(utf8::decode_keeping_surrogates(bytes, 1, kept), length) << code;
    ASSERT_EQ(kept, c) << code;
    if (!surrogate) {
      ASSERT_EQ(strict, c);
    }
    if (c >= 0x80) {
      // This decoder reports its length by advancing the index, which must end just past the
      // sequence; surrogates go through it too.
      std::size_t i = 1;
      ASSERT_EQ(utf8::decode_checked_multibyte(bytes.data(), i), c);
      ASSERT_EQ(i, bytes.size());
    }
  }
}

TEST(Utf8Decode, MalformedSequencesAreRefusedByBoth) {
  // Truncated, overlong and out-of-range forms: F4 90 80 80 would be 0x110000, one past the last
  // code point, and ED A0 is a surrogate cut short, refused even by the decoder that keeps whole
  // ones.
  const char* cases[] = {"\x80",
                         "\xc0\xaf",
                         "\xc2",
                         "\xe0\x9f\xbf",
                         "\xed\xa0",
                         "\xf0\x8f\xbf\xbf",
                         "\xf4\x90\x80\x80",
                         "\xf5\x80\x80\x80",
                         "\xe2\x82",
                         "\xe2\x28\xa1"};
  for (const char* c : cases) {
    char32_t out = 0;
    EXPECT_EQ(utf8::decode_strict(c, 0, out), 0) << c;
    EXPECT_EQ(utf8::decode_keeping_surrogates(c, 0, out), 0) << c;
  }
}

TEST(Utf8Decode, AsciiPrefixStopsAtTheFirstWideByte) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string ascii(length, 'a');
    EXPECT_EQ(utf8::ascii_prefix(ascii.data(), ascii.size()), length);
    // The wide byte has no continuation after it, yet the prefix must still end exactly at its
    // index.
    for (std::size_t at = 0; at < length; ++at) {
      std::string text = ascii;
      text[at] = '\xc3';
      EXPECT_EQ(utf8::ascii_prefix(text.data(), text.size()), at) << length;
    }
  }
}

}  // namespace
}  // namespace velto
