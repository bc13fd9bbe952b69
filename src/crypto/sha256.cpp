/*
 * Computes SHA-256 digests, from one text or from pieces, and writes them as hexadecimal. A stream
 * collects input into 64-byte blocks, passes them to a compression function that updates its
 * state, and pads the last block in finish. Unless the constructor supplied that function, the
 * first update or finish picks it, so the process-wide switch affects only streams that have not
 * picked yet.
 */
#include "crypto/sha256.h"

#include <atomic>
#include <cstring>

namespace velto::crypto {

namespace {

std::atomic<bool> portable_forced{false};
std::atomic<std::uint64_t> bytes_hashed{0};

Sha256BlocksFn fastest_blocks() noexcept {
  // Both candidates are looked up once per process; only the switch is read again for each stream.
  static const Sha256BlocksFn accelerated = sha256_blocks_accelerated();
  static const Sha256BlocksFn portable = sha256_blocks_without_sha_instructions();
  return accelerated != nullptr && !portable_forced.load(std::memory_order_relaxed) ? accelerated : portable;
}

}  // namespace

void force_portable_sha256(bool forced) noexcept { portable_forced.store(forced, std::memory_order_relaxed); }

std::uint64_t sha256_bytes_hashed() noexcept { return bytes_hashed.load(std::memory_order_relaxed); }

void Sha256Stream::update(std::string_view bytes) noexcept {
  if (blocks_ == nullptr) blocks_ = fastest_blocks();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  length_ += size;
  bytes_hashed.fetch_add(size, std::memory_order_relaxed);
  // Between calls fewer than 64 bytes are pending. With 60 pending and 100 new bytes, 4 complete
  // the block, 64 are compressed straight from the input and 32 stay pending.
  if (pending_size_ > 0) {
    const std::size_t take = std::min(size, pending_.size() - pending_size_);
    std::memcpy(pending_.data() + pending_size_, data, take);
    pending_size_ += take;
    data += take;
    size -= take;
    if (pending_size_ < pending_.size()) return;
    blocks_(state_, pending_.data(), 1);
    pending_size_ = 0;
  }
  const std::size_t whole = size / 64;
  if (whole > 0) blocks_(state_, data, whole);
  data += whole * 64;
  size -= whole * 64;
  if (size > 0) std::memcpy(pending_.data(), data, size);
  pending_size_ = size;
}

Sha256Digest Sha256Stream::finish() noexcept {
  if (blocks_ == nullptr) blocks_ = fastest_blocks();
  // Padding (FIPS 180-4 section 5.1.1): a one bit, zeros up to 56 bytes
  // into a block, then the message length in bits, big-endian.
  const std::uint64_t bits = length_ * 8;
  pending_[pending_size_++] = 0x80;
  // The length needs the last 8 bytes of a block. After 55 pending bytes the marker makes 56 and
  // it still fits; after 56 it makes 57, and an extra block is needed.
  if (pending_size_ > 56) {
    std::memset(pending_.data() + pending_size_, 0, pending_.size() - pending_size_);
    blocks_(state_, pending_.data(), 1);
    pending_size_ = 0;
  }
  std::memset(pending_.data() + pending_size_, 0, 56 - pending_size_);
  for (int i = 0; i < 8; ++i) pending_[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  blocks_(state_, pending_.data(), 1);
  pending_size_ = 0;
  Sha256Digest digest{};
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

Sha256Digest sha256(std::string_view bytes) noexcept {
  Sha256Stream stream;
  stream.update(bytes);
  return stream.finish();
}

std::string hex_lower(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(digest.size() * 2, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // The high half comes first: 0xAF becomes af.
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) { return hex_lower(sha256(bytes)); }

}  // namespace velto::crypto
