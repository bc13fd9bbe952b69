#pragma once
// SHA-256 (FIPS 180-4) of our own: no library or process setting can take it
// away, and hashing never fails.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/sha256_blocks.h"

namespace velto::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes) noexcept;

// 64 lowercase hexadecimal digits, two per digest byte, high half first.
std::string sha256_hex(std::string_view bytes);
std::string hex_lower(const Sha256Digest& digest);

// Benches: streams begun after this call leave the processor's SHA
// instructions unused (true) or use them again where it has them (false),
// so that one process can time both paths side by side.
void force_portable_sha256(bool forced) noexcept;

// The bytes every stream of the process has been given so far, in all
// threads: tests and benches read how often a piece of work hashes its
// bytes from the difference.
std::uint64_t sha256_bytes_hashed() noexcept;

// The digest of bytes given in pieces: sha256 of their concatenation.
class Sha256Stream {
 public:
  Sha256Stream() noexcept = default;
  // The same stream computed by the given compression function (for tests).
  explicit Sha256Stream(Sha256BlocksFn blocks) noexcept : blocks_(blocks) {}

  void update(std::string_view bytes) noexcept;
  // Ends the stream; no update may follow.
  Sha256Digest finish() noexcept;

 private:
  Sha256BlocksFn blocks_ = nullptr;  // null: the fastest one this processor has
  Sha256State state_ = kSha256Initial;
  std::array<unsigned char, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t length_ = 0;  // bytes so far; the message length is at most 2^64 - 1 bits
};

}  // namespace velto::crypto
