#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);

// 64 lowercase hexadecimal digits, two per digest byte, high half first.
std::string sha256_hex(std::string_view bytes);
std::string hex_lower(const Sha256Digest& digest);

// The digest of bytes given in pieces: sha256 of their concatenation.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::string_view bytes);
  // Ends the stream; no update may follow.
  Sha256Digest finish();

 private:
  void* ctx_;  // EVP_MD_CTX
};

}  // namespace velto::crypto
