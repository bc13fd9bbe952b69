#pragma once

#include <span>

namespace velto::platform {

// Fills the bytes from the kernel's cryptographically secure source
// (getrandom); false when it cannot. There is no weaker fallback.
bool os_random_bytes(std::span<unsigned char> out) noexcept;

}  // namespace velto::platform
