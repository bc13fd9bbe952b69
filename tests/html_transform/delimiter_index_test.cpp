/*
 * Compares an index of markup delimiters with a byte-by-byte reference on random text. The
 * reference builds the expected 64-bit mask for a position, and the tests ask the index for the
 * same position, either as a window at any byte offset or as a whole word of 64 bytes.
 */
#include "html_transform/delimiter_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace velto::html_transform {
namespace {

// Bit k of the mask: whether text[at + k] passes `is`, bytes past the end never.
template <class Is>
std::uint64_t naive_mask(const std::string& text, std::size_t at, Is is) {
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < 64 && at + k < text.size(); ++k) {
    // The unsigned cast keeps bytes such as 0xff from turning negative, and the 64-bit one is
    // needed for shifts of 32 and more.
    if (is(static_cast<unsigned char>(text[at + k]))) mask |= std::uint64_t{1} << k;
  }
  return mask;
}

std::string random_text(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  // Includes 0x08, 0x0b and 0x0e, which border the accepted whitespace. The literal is split
  // because \xff would otherwise absorb the hex digits "abc".
  const std::string alphabet =
      "<>=\"'/ \t\n\x0b\x0c\r\x08\x0e\x01\x80\xff"
      "abcxyz";
  std::string text(size, ' ');
  for (char& c : text) c = alphabet[rng() % alphabet.size()];
  return text;
}

TEST(DelimiterIndex, WindowsMatchTheBytesAtEveryOffsetAcrossChunks) {
  // Over 2 chunks of 16 KiB and an odd tail, asked forward, backward and at random.
  const std::string text = random_text(2 * 16384 + 100, 7);
  DelimiterIndex index(text);
  std::mt19937 rng(3);
  // A failed ASSERT leaves only this lambda, so the loops below go on to the next offset.
  auto check = [&](std::size_t at) {
    const DelimiterIndex::Window w = index.window(at);
    ASSERT_EQ(w.gt(), naive_mask(text, at, [](unsigned c) { return c == '>'; })) << at;
    ASSERT_EQ(w.eq(), naive_mask(text, at, [](unsigned c) { return c == '='; })) << at;
    ASSERT_EQ(w.dq(), naive_mask(text, at, [](unsigned c) { return c == '"'; })) << at;
    ASSERT_EQ(w.sq(), naive_mask(text, at, [](unsigned c) { return c == '\''; })) << at;
    ASSERT_EQ(w.slash(), naive_mask(text, at, [](unsigned c) { return c == '/'; })) << at;
    ASSERT_EQ(w.space(), naive_mask(text, at, [](unsigned c) { return c == ' ' || (c >= 9 && c <= 13 && c != 11); }))
        << at;
  };
  for (std::size_t at = 0; at < text.size(); ++at) check(at);
  for (std::size_t at = text.size(); at-- > 0;) check(at);
  for (int i = 0; i < 2000; ++i) check(rng() % text.size());
}

TEST(DelimiterIndex, WordBitsFindEveryLt) {
  // Sizes sit on and beside word and chunk edges: 16447 is 16384 + 63, giving 256 full words and
  // one partial, 257 in all.
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 16384u, 16447u, 40000u}) {
    const std::string text = random_text(size, static_cast<unsigned>(size));
    DelimiterIndex index(text);
    ASSERT_EQ(index.words(), (size + 63) / 64);
    for (std::size_t word = 0; word < index.words(); ++word) {
      ASSERT_EQ(index.lt_bits(word), naive_mask(text, word * 64, [](unsigned c) { return c == '<'; }));
    }
  }
}

}  // namespace
}  // namespace velto::html_transform
