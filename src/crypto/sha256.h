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

}  // namespace velto::crypto
