/*
 * Checks SHA-256 digests in two ways: against published values, and by computing the same bytes
 * along different routes that must agree. The routes are the one-shot call, a stream fed in
 * pieces, and a stream given its block function explicitly. varied_bytes supplies repeatable input
 * and digest_with runs it through one chosen block function. The portable switch and the byte
 * counter outlive a single call, so the tests that use them restore the one and compare
 * differences of the other.
 */
#include "crypto/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::crypto {
namespace {

TEST(Sha256, KnownDigestsInLowercaseHex) {
  struct Case {
    std::string input;
    const char* hex;
  };
  // SHA-256 pads to 64-byte blocks with one marker byte and an eight-byte length. The 56-byte text
  // needs 65 bytes that way, so its padding spills into a second block; a million bytes are
  // exactly 15625 blocks, so the padding fills a block of its own.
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
  // Sizes 63, 64 and 65 straddle the block size, so the bytes carried over between updates vary;
  // 4096 exceeds the 1077-byte text, which then arrives in one update.
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 4096u}) {
    Sha256Stream stream;
    for (std::size_t at = 0; at < text.size(); at += piece) stream.update(std::string_view(text).substr(at, piece));
    EXPECT_EQ(hex_lower(stream.finish()), sha256_hex(text)) << piece;
  }
  Sha256Stream empty;
  EXPECT_EQ(hex_lower(empty.finish()), sha256_hex(""));
}

// Bytes that are not one repeated value, so a block read at a wrong offset
// or in a wrong order changes the digest.
std::string varied_bytes(std::size_t size) {
  std::string out(size, '\0');
  // The seed must not be zero, since the shifts and xors below would then yield zeros for ever. It
  // is fixed, so a shorter result is a prefix of a longer one.
  std::uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

Sha256Digest digest_with(Sha256BlocksFn blocks, std::string_view bytes) {
  Sha256Stream stream(blocks);
  stream.update(bytes);
  return stream.finish();
}

// Its own ctest entry, reported as skipped without the instructions.
TEST(Sha256Instructions, MatchThePortableForm) {
  // A null pointer means the instructions are absent, so it is checked before any stream receives
  // it.
  const Sha256BlocksFn accelerated = sha256_blocks_accelerated();
  if (accelerated == nullptr) GTEST_SKIP() << "no SHA instructions on this processor";
  // Up to 300 bytes covers every remainder modulo 64, with as many as four full blocks before it.
  for (std::size_t size = 0; size <= 300; ++size) {
    const std::string bytes = varied_bytes(size);
    EXPECT_EQ(digest_with(accelerated, bytes), digest_with(&sha256_blocks_portable, bytes)) << size;
  }
  const std::string large = varied_bytes((1u << 20) + 17);
  EXPECT_EQ(digest_with(accelerated, large), digest_with(&sha256_blocks_portable, large));
}

TEST(Sha256, PortableFormsGiveTheKnownDigests) {
  for (const Sha256BlocksFn blocks : {&sha256_blocks_portable, sha256_blocks_without_sha_instructions()}) {
    EXPECT_EQ(hex_lower(digest_with(blocks, "abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex_lower(digest_with(blocks, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex_lower(digest_with(blocks, std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  }
}

TEST(Sha256, ForcedPortablePathGivesTheSameDigests) {
  const std::string bytes = varied_bytes(1000);
  const Sha256Digest chosen = sha256(bytes);
  // The switch affects later sha256 calls too, so the reference digest is taken before it is set,
  // and it is cleared before the comparisons.
  force_portable_sha256(true);
  const Sha256Digest forced = sha256(bytes);
  force_portable_sha256(false);
  EXPECT_EQ(forced, chosen);
  EXPECT_EQ(forced, digest_with(&sha256_blocks_portable, bytes));
}

TEST(Sha256, CountsTheBytesEveryStreamIsGiven) {
  const std::uint64_t before = sha256_bytes_hashed();
  Sha256Stream stream;
  stream.update("abc");
  stream.update("");
  stream.update(std::string(100, 'x'));
  (void)stream.finish();  // padding is not counted
  (void)sha256(std::string(65, 'y'));
  // The last input is 65 bytes but fills 128 once padded, so counting whole blocks would give a
  // different total from the expected 168.
  EXPECT_EQ(sha256_bytes_hashed() - before, 3u + 100u + 65u);
}

TEST(Sha256, EverySplitOfASmallInputGivesTheOneShotDigest) {
  const std::string text = varied_bytes(200);
  const Sha256Digest whole = sha256(text);
  for (std::size_t first = 0; first <= text.size(); ++first) {
    // Equal bounds make the middle piece empty. With 60 and 67, the middle piece completes the
    // first block with four bytes and leaves three for the next.
    for (std::size_t second = first; second <= text.size(); second += 7) {
      Sha256Stream stream;
      stream.update(std::string_view(text).substr(0, first));
      stream.update(std::string_view(text).substr(first, second - first));
      stream.update(std::string_view(text).substr(second));
      ASSERT_EQ(stream.finish(), whole) << first << " " << second;
    }
  }
}

}  // namespace
}  // namespace velto::crypto
