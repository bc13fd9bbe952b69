#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace velto::platform {

bool os_random_bytes(std::span<unsigned char> out) noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    // Blocks only until the kernel's pool is first seeded, early at boot.
    const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace velto::platform
