// Work that recurses once per level of a deep tree runs on a thread of its
// own with a large stack, reserved up front, so that whatever the caller's
// stack (Python threads may have small ones; sanitizers grow frames; under
// an address-space limit a stack cannot grow) every accepted tree is walked.
#pragma once

#include <cstddef>
#include <functional>

namespace velto::platform {

// Runs `fn` to completion on a thread with a stack of `bytes` (reserved, not
// committed) and rethrows what it throws. Throws std::bad_alloc when no such
// thread can be made: running it on the caller's stack could overflow it.
void run_on_large_stack(const std::function<void()>& fn, std::size_t bytes = std::size_t{512} << 20);

}  // namespace velto::platform
