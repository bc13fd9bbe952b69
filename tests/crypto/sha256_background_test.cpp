#include "crypto/sha256_background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace velto::crypto {
namespace {

// Pieces of one text, threaded or not, give the one-shot digest; the text
// keeps growing in place (no move) while earlier pieces are being hashed.
TEST(Sha256Background, PiecesGiveTheOneShotDigest) {
  std::string whole;
  for (int i = 0; i < 20000; ++i) {
    whole += "piece " + std::to_string(i);
    whole += i % 7 ? std::string_view(" \n") : std::string_view("\0x", 2);
  }
  for (bool threaded : {false, true}) {
    for (std::size_t piece : {7u, 64u, 4096u, 1u << 16}) {
      std::string text;
      text.reserve(whole.size());
      Sha256Background hash(threaded);
      for (std::size_t at = 0; at < whole.size(); at += piece) {
        const std::size_t begin = text.size();
        text.append(whole, at, piece);
        hash.update(std::string_view(text).substr(begin));
        if (at % (piece * 97) == 0) hash.wait();
      }
      EXPECT_EQ(hex_lower(hash.finish()), sha256_hex(whole)) << threaded << " " << piece;
    }
  }
}

// Copied pieces may come from one buffer the caller overwrites at once,
// short ones (kept inside their copy) and long ones alike, mixed with
// pieces handed over in place: still the one-shot digest.
TEST(Sha256Background, CopiedPiecesGiveTheOneShotDigest) {
  std::string whole;
  for (int i = 0; i < 20000; ++i) whole += "copy " + std::to_string(i * 31) + (i % 5 ? "\n" : "");
  for (bool threaded : {false, true}) {
    for (std::size_t piece : {3u, 15u, 64u, 1u << 16}) {
      Sha256Background hash(threaded);
      std::string buffer;
      for (std::size_t at = 0; at < whole.size(); at += piece) {
        if (at % (piece * 13) == 0) {
          hash.update(std::string_view(whole).substr(at, piece));
          continue;
        }
        buffer.assign(whole, at, piece);
        hash.update_copy(buffer);
        buffer.assign(buffer.size(), '#');
      }
      EXPECT_EQ(hex_lower(hash.finish()), sha256_hex(whole)) << threaded << " " << piece;
    }
  }
}

// Copies that fill the stream's buffer many times over, some larger than
// all of it, each overwritten by the caller at once: the one-shot digest.
TEST(Sha256Background, CopiesWrapAndOutgrowTheBuffer) {
  std::string whole;
  for (int i = 0; whole.size() < (std::size_t{7} << 20); ++i) whole += "line " + std::to_string(i * 17) + "\n";
  for (bool threaded : {false, true}) {
    Sha256Background hash(threaded);
    std::string buffer;
    const std::size_t sizes[] = {1u << 16, 700'000, 1u << 19, 3u << 20, 5, 1u << 20};
    std::size_t at = 0;
    for (std::size_t n = 0; at < whole.size(); ++n) {
      const std::size_t size = std::min(sizes[n % std::size(sizes)], whole.size() - at);
      buffer.assign(whole, at, size);
      hash.update_copy(buffer);
      buffer.assign(buffer.size(), '#');
      at += size;
    }
    EXPECT_EQ(hex_lower(hash.finish()), sha256_hex(whole)) << threaded;
  }
}

TEST(Sha256Background, EmptyAndUnfinishedStreams) {
  for (bool threaded : {false, true}) {
    Sha256Background empty(threaded);
    EXPECT_EQ(hex_lower(empty.finish()), sha256_hex("")) << threaded;
    // Dropped with pieces still queued: the thread stops, nothing is read late.
    auto text = std::make_unique<std::string>(1 << 20, 'a');
    {
      Sha256Background dropped(threaded);
      for (int i = 0; i < 64; ++i) dropped.update(*text);
    }
    text.reset();
  }
}

}  // namespace
}  // namespace velto::crypto
