#include "crypto/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velto::crypto {
namespace {

TEST(Sha256, KnownDigestsInLowercaseHex) {
  struct Case {
    std::string input;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sha256_hex(c.input), c.hex) << c.input.substr(0, 20);
  }
}

TEST(Sha256, EmbeddedNulBytesAreHashed) {
  // The length is taken from the view, not from a terminator.
  EXPECT_EQ(sha256_hex(std::string("a\0b", 3)), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138");
}

TEST(Sha256, HexMatchesRawDigest) {
  const Sha256Digest d = sha256("abc");
  EXPECT_EQ(d[0], 0xba);
  EXPECT_EQ(d[31], 0xad);
  EXPECT_EQ(hex_lower(d), sha256_hex("abc"));
}

TEST(Sha256, StreamOfPiecesMatchesOneShot) {
  const std::string text = std::string(1000, 'a') + "abc" + std::string(70, '\0') + "tail";
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 4096u}) {
    Sha256Stream stream;
    for (std::size_t at = 0; at < text.size(); at += piece) stream.update(std::string_view(text).substr(at, piece));
    EXPECT_EQ(hex_lower(stream.finish()), sha256_hex(text)) << piece;
  }
  Sha256Stream empty;
  EXPECT_EQ(hex_lower(empty.finish()), sha256_hex(""));
}

}  // namespace
}  // namespace velto::crypto
