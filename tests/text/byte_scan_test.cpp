// The 16-byte scan: every byte value at every place gives the bit a byte
// loop would, for each kind of question the scanners ask.
#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velto::byte_scan {
namespace {

struct Question {
  const char* name;
  std::function<unsigned(const Bytes16&)> ask;
  std::function<bool(unsigned char)> expected;
};

TEST(ByteScan, MasksAgreeWithAByteLoopForEveryByteAtEveryPlace) {
  const Question questions[] = {
      {"equal '<'", [](const Bytes16& b) { return b.equal('<'); }, [](unsigned char c) { return c == '<'; }},
      {"equal 0xFF", [](const Bytes16& b) { return b.equal('\xFF'); }, [](unsigned char c) { return c == 0xFF; }},
      {"at most 0x20", [](const Bytes16& b) { return b.at_most(0x20); }, [](unsigned char c) { return c <= 0x20; }},
      {"in 9..13", [](const Bytes16& b) { return b.in_range(9, 13); },
       [](unsigned char c) { return c >= 9 && c <= 13; }},
      {"in 0x80..0xBF", [](const Bytes16& b) { return b.in_range(0x80, 0xBF); },
       [](unsigned char c) { return c >= 0x80 && c <= 0xBF; }},
      {"non-ASCII", [](const Bytes16& b) { return b.non_ascii(); }, [](unsigned char c) { return c >= 0x80; }},
  };
  for (const Question& q : questions) {
    for (int value = 0; value < 256; ++value) {
      for (int place = 0; place < 16; ++place) {
        // The other bytes are 'a', which no question picks.
        std::string bytes(16, 'a');
        bytes[place] = static_cast<char>(value);
        const unsigned want = q.expected(static_cast<unsigned char>(value)) ? 1u << place : 0u;
        ASSERT_EQ(q.ask(Bytes16(bytes.data())), want) << q.name << " byte " << value << " at " << place;
      }
    }
  }
}

TEST(ByteScan, FirstOfIsTheLowestBitOrSixteen) {
  EXPECT_EQ(first_of(0), 16u);
  EXPECT_EQ(first_of(1), 0u);
  EXPECT_EQ(first_of(0x8000), 15u);
  EXPECT_EQ(first_of(0x0110), 4u);
}

// Every start and every place of the two bytes, across the 16-byte steps and
// the byte tail: the same answer as a plain loop, the size when neither is there.
TEST(ByteScan, FindEitherAgreesWithAPlainLoop) {
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t at_a = 0; at_a <= size; ++at_a) {
      for (std::size_t at_b : {std::size_t{0}, size / 2, size}) {
        std::string text(size, 'x');
        if (at_a < size) text[at_a] = '\r';
        if (at_b < size) text[at_b] = '\n';
        for (std::size_t from = 0; from <= size; ++from) {
          std::size_t want = from;
          while (want < size && text[want] != '\r' && text[want] != '\n') ++want;
          ASSERT_EQ(find_either(text, from, '\r', '\n'), want) << size << " " << at_a << " " << at_b << " " << from;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velto::byte_scan
